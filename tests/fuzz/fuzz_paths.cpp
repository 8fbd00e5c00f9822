// normalize_path() and path_join(): the input is a path, then after the
// first newline a name to join to it.
#include <string>

#include "fuzz_support.h"
#include "util/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz_text(data, size);
  const std::size_t newline = input.find('\n');
  std::string path = input.substr(0, newline);
  const std::string name = newline == std::string::npos ? "" : input.substr(newline + 1);

  std::string joined = path;
  path_join(joined, name);
  FUZZ_CHECK(joined.compare(0, path.size(), path) == 0);
  FUZZ_CHECK(joined.size() >= name.size() &&
             joined.compare(joined.size() - name.size(), name.size(), name) == 0);
  FUZZ_CHECK(joined.size() <= path.size() + name.size() + 1);

  for (std::string text : {path, joined}) {
    normalize_path(text);
    FUZZ_CHECK(text.find('\\') == std::string::npos);
    FUZZ_CHECK(text.find("/./") == std::string::npos && text.find("/../") == std::string::npos);
    std::string again = text;
    normalize_path(again);
    FUZZ_CHECK(again == text);  // a normal path stays as it is
  }
  return 0;
}
