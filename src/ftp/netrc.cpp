// Reading ~/.netrc. A sample of the form:
//
//   # my servers
//   machine ftp.example.org login alice password "two words"
//   machine mirror login bob password s3cret account dept7
//   macdef init
//   binary
//
//   default login anonymous password alice@example.org
#include "ftp/netrc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <strings.h>

#include "config/messages.h"
#include "ftp/cc_log.h"
#include "ftp/engine_observer.h"
#include "util/paths.h"

namespace {
constexpr size_t NETRC_MAX = 1 << 20;  // more is no netrc anyone writes by hand

bool separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// Splits the text into tokens one at a time.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next token into out; false at the end of the text.
  bool next(std::string& out) {
    for (;;) {
      while (pos_ < text_.size() && separator(text_[pos_])) pos_++;
      if (pos_ >= text_.size()) return false;
      if (text_[pos_] != '#') break;
      skip_past("\n");
    }
    out.clear();
    const bool quoted = text_[pos_] == '"';
    if (quoted) pos_++;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (quoted ? c == '"' : separator(c)) break;
      if (c == '\\' && pos_ + 1 < text_.size()) c = text_[++pos_];
      out += c;
      pos_++;
    }
    if (quoted && pos_ < text_.size()) pos_++;  // the closing quote
    return true;
  }

  // A macro body runs from the next line to the first empty line.
  void skip_macro() {
    skip_past("\n");
    if (pos_ < text_.size() && text_[pos_] == '\n') return;
    skip_past("\n\n");
  }

 private:
  void skip_past(std::string_view mark) {
    const size_t found = text_.find(mark, pos_);
    pos_ = found == std::string_view::npos ? text_.size() : found + mark.size();
  }

  std::string_view text_;
  size_t pos_ = 0;
};

enum EntryKind { NO_ENTRY, MACHINE, DEFAULT };

struct Candidate {
  EntryKind kind = NO_ENTRY;
  std::string machine;
  NetrcEntry entry;
};

bool matches(const Candidate& c, std::string_view host, std::string_view user, EntryKind kind) {
  if (c.kind != kind) return false;
  if (!user.empty() && !c.entry.login.empty() && c.entry.login != user) return false;
  return kind == DEFAULT || (c.machine.size() == host.size() &&
                             strncasecmp(c.machine.data(), host.data(), host.size()) == 0);
}

// Every entry of the text in order, each handed to take once it is whole;
// take returns true to stop.
template <typename Take>
void each_entry(std::string_view text, Take take) {
  Tokens tokens(text);
  Candidate current;
  std::string word, value;
  while (tokens.next(word)) {
    if (word == "machine" || word == "default") {
      if (current.kind != NO_ENTRY && take(current)) return;
      current = Candidate{};
      current.kind = word == "machine" ? MACHINE : DEFAULT;
      if (current.kind == MACHINE) tokens.next(current.machine);
    } else if (word == "macdef") {
      tokens.next(value);
      tokens.skip_macro();
    } else if (word == "login" || word == "password" || word == "account") {
      tokens.next(value);
      std::string& field = word == "login"      ? current.entry.login
                           : word == "password" ? current.entry.password
                                                : current.entry.account;
      field = value;
    }
  }
  if (current.kind != NO_ENTRY) take(current);
}

// The whole file, at most NETRC_MAX bytes; false when it is no regular file.
bool read_whole(int fd, std::string& text, mode_t& mode) {
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  mode = st.st_mode;
  char block[8192];
  ssize_t got = 0;
  while (text.size() < NETRC_MAX && (got = read(fd, block, sizeof block)) > 0)
    text.append(block, static_cast<size_t>(got));
  if (text.size() > NETRC_MAX) text.resize(NETRC_MAX);
  return got >= 0;
}
}  // namespace

int netrc_find(std::string_view text, std::string_view host, std::string_view user,
               NetrcEntry& entry) {
  bool found = false, have_default = false;
  NetrcEntry fallback;
  each_entry(text, [&](const Candidate& c) {
    if (matches(c, host, user, MACHINE)) {
      entry = c.entry;
      found = true;
    } else if (!have_default && matches(c, host, user, DEFAULT)) {
      fallback = c.entry;
      have_default = true;
    }
    return found;
  });
  if (!found && have_default) entry = fallback;
  return found || have_default;
}

int netrc_holds_password(std::string_view text) {
  bool holds = false;
  each_entry(text, [&](const Candidate& c) { return holds = !c.entry.password.empty(); });
  return holds;
}

std::string read_netrc(Session& s, const std::string& host) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return "";
  std::string path = home;
  path_join(path, ".netrc");
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "";
  std::string text;
  mode_t mode = 0;
  const bool whole = read_whole(fd, text, mode);
  close(fd);
  if (!whole) return "";
  // Anyone else who can read the file or write it could use or change the
  // passwords in it: such a file is not trusted.
  if ((mode & 077) != 0 && netrc_holds_password(text)) {
    NetrcEntry unused;
    if (netrc_find(text, host, "", unused)) {
      cc_log(s, msg(M_RESP_NETRC_NOT_PRIVATE), path.c_str());
      // A box too: the login it affects asks for what the file would have given.
      report_notice(s, NOTICE_ERROR, msg(M_NETRC_NOT_PRIVATE_BOX), path.c_str());
    }
    return "";
  }
  return text;
}

int netrc_fill(std::string_view text, const std::string& host, std::string& user,
               std::string& password) {
  NetrcEntry entry;
  if (!netrc_find(text, host, user, entry)) return 0;
  if (user.empty()) {
    if (entry.login.empty()) return 0;
    user = entry.login;
    password = entry.password;
    return 1;
  }
  if (!password.empty() || entry.password.empty()) return 0;
  password = entry.password;
  return 1;
}
