// The bookmark file reader with parse_site and parse_login: the input is a
// bookmark file as the user may have edited it by hand. It is read as the
// program loads it, saved as the program saves it, and read again.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bookmarks/bookmark_store.h"
#include "config/settings.h"
#include "fuzz_support.h"

namespace {

struct ReadFile {
  BookmarkStore store;
  std::vector<std::string> bad;
};

ReadFile read_text(const std::string& text) {
  ReadFile read;
  if (text.empty()) return read;  // fmemopen() refuses an empty buffer
  std::string buffer = text;
  std::FILE* file = fmemopen(buffer.data(), buffer.size(), "r");
  if (file == nullptr) std::abort();
  read_bookmark_file(file, read.store, read.bad);
  std::fclose(file);
  return read;
}

bool no_line_end(const std::string& text) { return text.find('\n') == std::string::npos; }

// What every bookmark the reader accepts must be.
void check_bookmark(const Bookmark& b) {
  FUZZ_CHECK(b.port >= 1 && b.port <= 65535);
  FUZZ_CHECK(no_line_end(b.host) && no_line_end(b.path) && no_line_end(b.user) &&
             no_line_end(b.password) && no_line_end(b.description));
  FUZZ_CHECK(b.description.size() <= static_cast<std::size_t>(DESCRIPTION_MAX));
  FUZZ_CHECK(b.user.find('/') == std::string::npos);
  FUZZ_CHECK(b.user != "*" && b.password != "*");
  FUZZ_CHECK(b.flags == 0 || b.flags == BOOKMARK_FLAG_F);
}

bool same_bookmark(const Bookmark& a, const Bookmark& b) {
  return a.host == b.host && a.port == b.port && a.path == b.path && a.user == b.user &&
         a.password == b.password && a.flags == b.flags && a.description == b.description;
}

// Saving loses no folder and no bookmark: the saved text reads back into the
// same folders with as many bookmarks, and those that round-trip (the only
// ones the program stores from typed input) come back with every field.
void check_saved(const BookmarkStore& store) {
  const std::string text = bookmark_file_text(store, "; saved by the fuzz target\n");
  const ReadFile again = read_text(text);
  FUZZ_CHECK(again.bad.empty());
  FUZZ_CHECK(again.store.folders.size() == store.folders.size());
  for (std::size_t f = 0; f < store.folders.size(); ++f) {
    const BookmarkFolder& before = store.folders[f];
    const BookmarkFolder& after = again.store.folders[f];
    FUZZ_CHECK(after.name == before.name);
    FUZZ_CHECK(after.members.size() == before.members.size());
    for (std::size_t m = 0; m < before.members.size(); ++m)
      FUZZ_CHECK(!bookmark_round_trips(before.members[m]) ||
                 same_bookmark(after.members[m], before.members[m]));
  }
}

// The two field readers on their own, on the input's first line.
void check_fields(const std::string& line) {
  std::string host, path, user, password;
  int port = -1, flags = -1;
  if (parse_site(line, host, path, port) == 0) FUZZ_CHECK(port >= 1 && port <= 65535);
  if (parse_login(line, user, password, flags) == 0) {
    FUZZ_CHECK(user.find('/') == std::string::npos);
    FUZZ_CHECK(flags == 0 || flags == BOOKMARK_FLAG_F);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  settings.default_port = 21;
  const std::string text = fuzz_text(data, size);
  check_fields(text.substr(0, text.find('\n')));
  const ReadFile read = read_text(text);
  for (const BookmarkFolder& folder : read.store.folders) {
    FUZZ_CHECK(no_line_end(folder.name));
    for (const Bookmark& b : folder.members) check_bookmark(b);
  }
  for (const std::string& line : read.bad) FUZZ_CHECK(no_line_end(line));
  check_saved(read.store);
  return 0;
}
