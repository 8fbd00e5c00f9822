/*
 * Table-driven tests for the text helpers: each case feeds one input through a function and
 * compares with the expected text, and TrimRight runs every case through both the std::string and
 * the char* overloads. Inputs are copied into a vector with a NUL appended because trim_right and
 * split_lines change their text in place.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdarg>
#include <string>
#include <vector>

TEST(TextTest, TrimRight) {
  struct Case { std::string text, set, expected; };
  const std::vector<Case> cases = {
      {"abc \t\n", " \n\r\t", "abc"},
      {"", " ", ""},
      {"   ", " ", ""},
      {"abc", " ", "abc"},
      {" a b ", " ", " a b"},
      {"name\r\n", "\r\n", "name"},
      {"x..", ".", "x"},
      {"x ", "", "x "},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    trim_right(text, c.set.c_str());
    EXPECT_EQ(c.expected, text) << "[" << c.text << "]";
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    trim_right(buffer.data(), c.set.c_str());
    EXPECT_STREQ(c.expected.c_str(), buffer.data()) << "[" << c.text << "]";
  }
  trim_right(static_cast<char*>(nullptr), " ");  // must not crash
}

TEST(TextTest, ReplaceChar) {
  std::string text = "C:\\pub\\x\\";
  replace_char(text, '\\', '/');
  EXPECT_EQ("C:/pub/x/", text);
  std::string none = "abc";
  replace_char(none, 'z', 'y');
  EXPECT_EQ("abc", none);
}

TEST(TextTest, PrefixLength) {
  struct Case { const char *name, *typed; int expected; };
  const std::vector<Case> cases = {
      {"", "abc", 0},
      {"abc", "", 0},
      {"Readme", "rEA", 3},
      {"readme", "readme.txt", 6},
      {"readme", "rx", 1},
      {"abc", "xbc", 0},
      {"\xC4x", "\xC4y", 1},  // bytes above 127 compare without trouble
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, prefix_length(c.name, c.typed)) << c.name << "/" << c.typed;
}

TEST(TextTest, LogTimestamp) {
  struct Case { int year, month, day, hour, minute; const char* expected; };
  const std::vector<Case> cases = {
      {1998, 2, 25, 14, 52, "25/02/98 14:52"},
      {2001, 1, 2, 3, 4, "02/01/01 03:04"},
      {2000, 12, 31, 23, 59, "31/12/00 23:59"},
  };
  for (const auto& c : cases) {
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_isdst = -1;
    // tm_isdst = -1 lets mktime choose daylight saving, so localtime_r in log_timestamp_at gets
    // back the same fields in any time zone.
    EXPECT_STREQ(c.expected, log_timestamp_at(std::mktime(&local)));
  }
  // Only the length can be checked for the current time: two digits each for day, month, year,
  // hour and minute, two slashes, a space and a colon make 14.
  EXPECT_EQ(14u, std::strlen(log_timestamp()));
}

TEST(TextTest, SplitLines) {
  struct Case { std::string text; std::vector<std::string> lines; };
  const std::vector<Case> cases = {
      {"a\r\nb\rc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\r\n\rb", {"a", "", "b"}},
      {"a\n", {"a", ""}},
      {"", {""}},
      {"\n", {"", ""}},
      {"plain", {"plain"}},
  };
  for (const auto& c : cases) {
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    const int length = split_lines(buffer.data());
    // The result covers every line with its terminator.
    std::vector<std::string> lines;
    // Each step moves past the line just read and its NUL; the returned length ends just after the
    // last line's terminator.
    for (int at = 0; at < length; at += static_cast<int>(lines.back().size()) + 1) {
      lines.emplace_back(buffer.data() + at);
    }
    EXPECT_EQ(c.lines, lines) << "[" << c.text << "]";
  }
}

TEST(TextTest, EscapedShowsEveryFaultAndKeepsTheRest) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"plain caf\xc3\xa9.txt", "plain caf\xc3\xa9.txt"},
      {"rlo_\xe2\x80\xae" "txt.exe", "rlo_\\u202etxt.exe"},
      {"c1_\x9b" "31m", "c1_\\x9b" "31m"},
      {"c1_\xc2\x9b" "31m", "c1_\\u009b31m"},
      {"e\x1b]0;x\x07\n\x7f", "e\\x1b]0;x\\x07\\x0a\\x7f"},
      {"cut\xe2\x80", "cut\\xe2\\x80"},
      {std::string_view("nul\0x", 5), "nul\\x00x"},
  };
  // The cases cover each kind of fault: the bidi override and the two-byte C1 as code points, the
  // lone C1 byte, ASCII controls including LF and DEL, a cut-off sequence and an inner NUL as
  // bytes.
  for (const auto& c : cases) EXPECT_EQ(escaped(c.in), c.out) << c.in;
}

TEST(TextTest, Printable) {
  struct Case {
    const char* in;
    bool keep_line_ends;
    const char* out;
  };
  const Case cases[] = {
      {"plain name.txt", false, "plain name.txt"},
      {"a\x1b[31mb", false, "a?[31mb"},
      {"tab\there\r\n", false, "tab?here??"},
      {"tab\there\r\n", true, "tab\there\r\n"},
      {"lone\rcr\x7f\x01\n", true, "lone?cr??\n"},
      {"\xc3\xa9t\xc3\xa9", false, "\xc3\xa9t\xc3\xa9"},  // UTF-8 stays
  };
  // A lone CR is replaced even with keep_line_ends, since only a CR before LF is kept.
  for (const Case& c : cases) EXPECT_EQ(printable(c.in, c.keep_line_ends), c.out) << c.in;
}

namespace {
// Wraps formatted in a variadic function, since a va_list can only be built from ... arguments.
std::string format_of(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = formatted(format, ap);
  va_end(ap);
  return text;
}
}  // namespace

TEST(Formatted, AnyLengthAndNothing) {
  const std::string long_name(5000, 'n');
  // A 5000-character argument checks that the result is sized by the first, measuring call.
  EXPECT_EQ(format_of("%s: %d", long_name.c_str(), 7), long_name + ": 7");
  EXPECT_EQ(format_of("%s", ""), "");
  EXPECT_EQ(format_of("100%%"), "100%");
}
