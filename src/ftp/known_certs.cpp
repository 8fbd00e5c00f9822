// The store of always-trusted certificates.
#include "ftp/known_certs.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace {

struct Entry {
  std::string host, port, fingerprint;
};

// Takes the first three blank-separated words; a line with fewer leaves the later fields empty,
// and any words after the third are ignored.
Entry split(const std::string& line) {
  std::istringstream words(line);
  Entry e;
  words >> e.host >> e.port >> e.fingerprint;
  return e;
}

// A line with fewer than three words never matches, so comments and broken lines are passed over;
// the port is compared as text, so "021" does not match 21.
bool matches(const Entry& e, const std::string& host, int port) {
  return !e.fingerprint.empty() && strcasecmp(e.host.c_str(), host.c_str()) == 0 &&
         e.port == std::to_string(port);
}

}  // namespace

// The first matching line wins, so a later duplicate entry is never seen.
std::string known_cert_find(const std::string& contents, const std::string& host, int port) {
  std::istringstream lines(contents);
  std::string line;
  while (std::getline(lines, line)) {
    const Entry e = split(line);
    if (matches(e, host, port)) return e.fingerprint;
  }
  return "";
}

// Drops every line for the same host and port (case aside) and appends the new entry last, with
// the host as given, so "A.org" replaces "a.org"; getline also ends a last line lacking a newline.
std::string known_cert_put(const std::string& contents, const std::string& host, int port,
                           const std::string& fingerprint) {
  std::istringstream lines(contents);
  std::string line, result;
  while (std::getline(lines, line))
    if (!matches(split(line), host, port)) result += line + "\n";
  return result + host + " " + std::to_string(port) + " " + fingerprint + "\n";
}

// Reads in 4096-byte blocks until fread returns 0, so a read error part way returns the text read
// so far.
std::string read_known_certs(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return "";
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

bool write_known_certs(const std::string& path, const std::string& contents) {
  // A new file renamed over the old one: a failed write never loses the
  // entries already stored.
  const std::string temporary = path + ".new";
  // O_NOFOLLOW refuses a symbolic link at the temporary name; O_TRUNC clears a leftover from an
  // earlier failed run.
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // Open's mode applies only to a new file, so fchmod also narrows a leftover temporary file.
  bool ok = fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < contents.size()) {
    const ssize_t put = write(fd, contents.data() + done, contents.size() - done);
    // A write of 0 bytes counts as failure, so the loop cannot spin.
    ok = put > 0;
    if (ok) done += static_cast<size_t>(put);
  }
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
  // On any failure only the temporary file is removed; the stored file is left as it was.
  if (!ok) unlink(temporary.c_str());
  return ok;
}
