// Reading one-line descriptions out of the index files of FTP archives.
#include "util/descriptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "util/text.h"

namespace {

// Matched whole and without case by is_index_file, so "index.txt.bak" or "xindex" do not count.
constexpr std::array<std::string_view, 8> kIndexNames = {
    "00index.txt", "00_index.txt", "00index", "00-index",
    "index.txt",   "files.bbs",    "descript.ion", "index",
};

// Each month name keeps its trailing space, so a bare "Jan" at the end of a line stays as text and
// is not taken as a date.
constexpr std::array<std::string_view, 12> kMonths = {
    "Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ", "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec ",
};

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool blank(char c) { return c == ' ' || c == '\t'; }

bool same_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The first word of a line or name, lower case: up to a blank, "/" or a line end.
std::string first_word(std::string_view text) {
  std::string word(text.substr(0, text.find_first_of(" \t/\r\n")));
  std::transform(word.begin(), word.end(), word.begin(), lower);
  return word;
}

void skip_blanks(std::string_view& s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
}

// True when the first n characters of s are digits.
bool digits(std::string_view s, std::size_t n) {
  return s.size() >= n && std::all_of(s.begin(), s.begin() + n, digit);
}

// Drops one date from the front: "Mon d[d] [yyyy][hh:mm]", "yymmdd " or
// "yyyy/mm/dd ". False when a month name is all that is left.
bool skip_date(std::string_view& s) {
  // Example: "Jan 12 12:30 Text" loses "Jan " and the day "12 ". It has no year, since it starts
  // "12:". The time "12:30" goes too, leaving " Text".
  for (std::string_view month : kMonths) {
    if (!s.starts_with(month)) continue;
    s.remove_prefix(month.size());
    // Returning false makes description_in give no description for a line such as "f.txt Jan ".
    if (s.empty()) return false;
    // A one-digit day is padded with a space, as in "Mar  3 2001".
    if (s.size() >= 3 && (digit(s[0]) || s[0] == ' ') && digit(s[1]) && s[2] == ' ') {
      s.remove_prefix(3);
      skip_blanks(s);
    }
    // The year needs no blank after it, so "Dec 31 1999Text" still loses "1999".
    if ((s.starts_with("19") || s.starts_with("20")) && digits(s, 4)) s.remove_prefix(4);
    if (digits(s, 2) && s.size() >= 5 && s[2] == ':' && digits(s.substr(3), 2)) s.remove_prefix(5);
    return true;
  }
  if (digits(s, 6) && s.size() >= 7 && s[6] == ' ') {
    s.remove_prefix(7);
  } else if (s.size() >= 11 && digits(s, 4) && s[4] == '/' && digits(s.substr(5), 2) &&
             s[7] == '/' && digits(s.substr(8), 2) && s[10] == ' ') {
    s.remove_prefix(11);
  }
  return true;
}

// The description in the rest of an index line, after the name and its blank.
std::string description_in(std::string_view s, std::uint64_t size) {
  skip_blanks(s);
  // Only "- " or "= " is a separator; "-dash" stays part of the text.
  if (s.size() >= 2 && (s[0] == '-' || s[0] == '=') && s[1] == ' ') {
    s.remove_prefix(2);
    skip_blanks(s);
  }
  char size_text[32];
  // The size with a space after it is searched for anywhere, and everything up to and including
  // its first occurrence goes. Size 0 turns "Size 0 here" into "here", while size 10 leaves "100
  // bytes" alone.
  std::snprintf(size_text, sizeof size_text, "%llu ", static_cast<unsigned long long>(size));
  const std::size_t at = s.find(size_text);
  if (at != std::string_view::npos) s.remove_prefix(at + std::char_traits<char>::length(size_text));
  skip_blanks(s);
  if (s.starts_with("DIR ")) s.remove_prefix(4);
  skip_blanks(s);
  if (!skip_date(s)) return {};
  skip_blanks(s);
  std::string text(s);
  trim_right(text, " \t\n\r");
  return text;
}

}  // namespace

int is_index_file(std::string_view name) {
  return std::any_of(kIndexNames.begin(), kIndexNames.end(),
                     [name](std::string_view index) { return same_nocase(name, index); });
}

// Line starts are recorded under the lower-cased first word of each line, and "\r" and "\n" each
// end a line. The offset after a final line end is recorded too, under an empty word.
DescriptionIndex::DescriptionIndex(std::string_view text) : text_(text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    lines_[first_word(text.substr(start))].push_back(start);
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

std::string DescriptionIndex::describe(std::string_view name, std::uint64_t size) const {
  if (name.empty()) return {};
  // The name and each line are cut at the same blank or "/", so "my file.txt" finds its line under
  // "my".
  const auto found = lines_.find(first_word(name));
  if (found == lines_.end()) return {};
  // Offsets are in text order, and the first line that matches returns, even when its description
  // is empty.
  for (std::size_t start : found->second) {
    const std::string_view line = text_.substr(start);
    // Sharing the first word is not enough: the whole name must start the line, without case.
    if (line.size() < name.size() || !same_nocase(line.substr(0, name.size()), name)) continue;
    std::size_t after = name.size();
    if (line.size() > after && blank(line[after]))
      after += 1;
    else if (line.size() > after + 1 && line[after] == '/' && blank(line[after + 1]))
      after += 2;
    else
      continue;
    const std::string_view rest = line.substr(after);
    return description_in(rest.substr(0, rest.find_first_of("\r\n")), size);
  }
  return {};
}

// Builds an index for this single lookup and discards it.
std::string parse_description(std::string_view text, std::string_view name, std::uint64_t size) {
  return DescriptionIndex(text).describe(name, size);
}
