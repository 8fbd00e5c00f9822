// Wildcard matching for the selection filters.
//
// A "*" stands for one or more characters, except that a "*" ending the
// pattern may also stand for nothing. Matching is done as "?" followed by an
// ordinary zero-or-more star, with a single backtracking point, so hostile
// patterns such as "*a*a*a*b" stay linear per star instead of exponential.
#include <cstring>
#include <string_view>

#include "util/text.h"

namespace {

// Full match where every "*" needs at least one character.
bool match_strict(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos;  // pattern position after the last "*"
  std::size_t resume = 0;                     // name position that "*" will extend next
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      ++n;  // the one character the star must take
      star = ++p;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star;
      n = ++resume;
    } else {
      return false;
    }
  }
  return p == pattern.size();
}

}  // namespace

int wildcard_match(const char* pattern, const char* name) {
  const std::string_view p(pattern == nullptr ? "" : pattern);
  const std::string_view n(name == nullptr ? "" : name);
  if (match_strict(p, n)) return 1;
  // A final "*" may stand for nothing once the rest has used up the name.
  return !p.empty() && p.back() == '*' && match_strict(p.substr(0, p.size() - 1), n) ? 1 : 0;
}
