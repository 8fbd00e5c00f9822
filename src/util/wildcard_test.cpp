#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "util/text.h"

namespace {

// The matching rules spelled out step by step, as a reference for the fast
// matcher: a "*" tries the rest against the name from one character further
// on, then two, and so on up to its end.
int reference_match(const char* pattern, const char* name) {
  if (std::string(pattern) == "*") return 1;
  while (*pattern != '\0') {
    if (*name == '\0') return std::string(pattern) == "*" ? 1 : 0;
    if (*pattern == '*') {
      for (const char* rest = name + 1;; ++rest) {
        if (reference_match(pattern + 1, rest)) return 1;
        if (*rest == '\0') return 0;
      }
    }
    if (*pattern != '?' && *pattern != *name) return 0;
    ++pattern;
    ++name;
  }
  return *name == '\0' ? 1 : 0;
}

}  // namespace

TEST(WildcardTest, Examples) {
  struct Case { const char *pattern, *name; int expected; };
  const std::vector<Case> cases = {
      {"*", "", 1},          {"*", "anything", 1},    {"*.txt", "a.txt", 1},
      {"*.txt", ".txt", 0},  {"a*", "a", 1},          {"a*", "abc", 1},
      {"a*c", "abc", 1},     {"a*c", "ac", 0},        {"?b", "ab", 1},
      {"?b", "b", 0},        {"*.TXT", "readme.txt", 0}, {"", "", 1},
      {"", "a", 0},          {"a", "", 0},            {"a**", "a", 0},
      {"a**", "ab", 1},      {"**", "", 0},           {"*b", "b", 0},
      {"*a*", "xay", 1},     {"*a*", "xa", 1},        {"a*b*c", "axxbyyc", 1},
      {"a*b*c", "abc", 0},   {"??", "ab", 1},         {"??", "abc", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, wildcard_match(c.pattern, c.name)) << c.pattern << " vs " << c.name;
    EXPECT_EQ(c.expected, reference_match(c.pattern, c.name)) << c.pattern << " vs " << c.name;
  }
  EXPECT_EQ(1, wildcard_match(nullptr, nullptr));
}

TEST(WildcardTest, AgreesWithStepwiseRulesOnAllSmallInputs) {
  // Every pattern over {a, ?, *} up to 5 characters against every name over
  // {a, b} up to 5 characters.
  auto all = [](const std::string& alphabet, int max) {
    std::vector<std::string> out = {""};
    for (std::size_t from = 0; from < out.size(); ++from) {
      if (static_cast<int>(out[from].size()) == max) continue;
      for (char c : alphabet) out.push_back(out[from] + c);
    }
    return out;
  };
  const auto patterns = all("a?*", 5);
  const auto names = all("ab", 5);
  for (const auto& p : patterns) {
    for (const auto& n : names) {
      ASSERT_EQ(reference_match(p.c_str(), n.c_str()), wildcard_match(p.c_str(), n.c_str()))
          << p << " vs " << n;
    }
  }
}

TEST(WildcardTest, HostilePatternStaysFast) {
  const std::string name(5000, 'a');
  const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, wildcard_match(pattern.c_str(), name.c_str()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
