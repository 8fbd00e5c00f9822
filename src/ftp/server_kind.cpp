// Which kind of server answered SYST, and small text helpers of the login.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "ftp/login.h"
#include "ftp/session.h"

namespace {
bool has(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}
}  // namespace

// Matching is case-sensitive against lower-case words, so s must already be lowered (as str_lower
// does). Rules are tried in order, which is why a Unix reply naming PowerWeb is tested before
// plain Unix.
int server_kind_from_syst(const std::string& s) {
  if (has(s, "unix") && has(s, "powerweb")) return SK_POWERWEB;
  if (has(s, "unix")) return SK_UNIX;
  if (has(s, "os/2") && (has(s, "neologic") || has(s, "hethmon"))) return SK_OS2_NEOLOGIC;
  if (has(s, "os/2 operating system")) return SK_OS2;
  if (has(s, "windows_nt")) return SK_WINDOWS_NT;
  if (has(s, "msdos a n (wftpd") || has(s, "war-ftpd")) return SK_WFTPD;
  if (has(s, "worldgroup")) return SK_WORLDGROUP;
  if (has(s, "a series ftp version")) return SK_UNISYS;
  return SK_UNKNOWN;
}

void str_trim(std::string& text, const char* set) {
  size_t first = text.find_first_not_of(set);
  // Empty text, or text made only of set characters, becomes empty here; past this point
  // find_last_not_of cannot return npos.
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  // The length runs from first to the last kept character inclusive: "  host \r\n" gives first 2
  // and last 5, so substr(2, 4) is "host".
  text = text.substr(first, text.find_last_not_of(set) - first + 1);
}

void str_lower(std::string& text) {
  // Taking each char as unsigned char keeps std::tolower defined for bytes with the high bit set.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}
