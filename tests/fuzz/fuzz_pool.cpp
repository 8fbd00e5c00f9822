// The string pool of the fuzz build: the same calls as the program's pool,
// but every text is its own allocation (so AddressSanitizer sees a read past
// any one of them) and all are freed between inputs.
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "util/pool.h"

namespace {
std::vector<std::unique_ptr<char[]>> copies;
std::vector<std::unique_ptr<std::string>> adopted;
}  // namespace

const char* pool_strdup(std::string_view text) {
  auto copy = std::make_unique<char[]>(text.size() + 1);
  text.copy(copy.get(), text.size());
  copy[text.size()] = '\0';
  copies.push_back(std::move(copy));
  return copies.back().get();
}

const char* pool_strdup(const char* text) {
  return pool_strdup(std::string_view(text == nullptr ? "" : text));
}

char* pool_adopt(std::string&& text) {
  adopted.push_back(std::make_unique<std::string>(std::move(text)));
  return adopted.back()->data();
}

void use_huge_pages(void*, std::size_t) {}

void fuzz_release_texts() {
  copies.clear();
  adopted.clear();
}
