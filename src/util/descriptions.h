// Index files of FTP archives ("00index.txt", "files.bbs" ...): which names
// are index files, and the one-line description an index gives a name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// 1 when name is one of the index file names (compared without case).
int is_index_file(std::string_view name);

// The description of name (size bytes long) in an index text, or an empty
// text when the index has none for it. The line used is the first that
// starts with name (without case) followed by a blank, or by "/" and a
// blank; size, "DIR" and one date in front of the text are dropped.
std::string parse_description(std::string_view text, std::string_view name, std::uint64_t size);

// The same for many names over one index text: the lines are grouped once by
// their first word, so each name looks only at the lines that can be its own.
// The text must outlive the index.
class DescriptionIndex {
 public:
  explicit DescriptionIndex(std::string_view text);
  std::string describe(std::string_view name, std::uint64_t size) const;

 private:
  std::string_view text_;
  std::unordered_map<std::string, std::vector<std::size_t>> lines_;  // first word, lower case
};
