// parse_description() and DescriptionIndex over an index file from the
// server. The input's first line is "SIZE NAME" (or just NAME, size 0), the
// rest is the index text. Besides that name, the first words of the index's
// first lines are looked up through one index, as a directory's entries are.
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "util/descriptions.h"

namespace {

constexpr int kMoreNames = 16;

bool blank(char c) { return c == ' ' || c == '\t'; }

bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The first line of text that starts with name followed by a blank, or by
// "/" and a blank, found by walking every line; empty when there is none.
std::string_view first_line_of(std::string_view text, std::string_view name) {
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = text.find_first_of("\r\n", start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const std::size_t n = name.size();
    if (line.size() > n && same_nocase(line.substr(0, n), name) &&
        (blank(line[n]) || (line[n] == '/' && line.size() > n + 1 && blank(line[n + 1]))))
      return line;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

void check_description(const DescriptionIndex& index, std::string_view text,
                       std::string_view name, std::uint64_t size) {
  const std::string found = index.describe(name, size);
  FUZZ_CHECK(found == parse_description(text, name, size));
  FUZZ_CHECK(found.find_first_of("\r\n") == std::string::npos);
  if (found.empty()) return;
  FUZZ_CHECK(!blank(found.front()) && !blank(found.back()));
  // Only the first line that names it counts, and the text comes from there.
  const std::string_view line = first_line_of(text, name);
  FUZZ_CHECK(!line.empty() && line.size() > name.size() + found.size());
  FUZZ_CHECK(line.substr(name.size()).find(found) != std::string_view::npos);
  FUZZ_CHECK(parse_description(line, name, size) == found);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz_text(data, size);
  const std::size_t line_end = input.find('\n');
  std::string_view first(input);
  first = first.substr(0, line_end);
  const std::string_view text =
      line_end == std::string::npos ? std::string_view() : std::string_view(input).substr(line_end + 1);
  std::uint64_t file_size = 0;
  std::size_t digits = 0;
  while (digits < first.size() && digits < 19 && std::isdigit(static_cast<unsigned char>(first[digits])))
    file_size = file_size * 10 + static_cast<std::uint64_t>(first[digits++] - '0');
  if (digits > 0 && digits < first.size() && first[digits] == ' ') first.remove_prefix(digits + 1);
  else file_size = 0;
  // Names come from listings, whose names never hold a line end.
  if (first.find('\r') != std::string_view::npos) return 0;

  const DescriptionIndex index(text);
  check_description(index, text, first, file_size);
  std::size_t start = 0;
  for (int n = 0; n < kMoreNames && start < text.size(); ++n) {
    const std::size_t end = text.find_first_of("\r\n", start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
    check_description(index, text, line.substr(0, line.find_first_of(" \t")), file_size);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return 0;
}
