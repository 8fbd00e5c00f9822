// Listing names, log lines and message texts live for the whole run, so they
// are packed into large blocks instead of being allocated one by one.
#include "util/pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

void (*pool_failure_hook)() = nullptr;

namespace {

constexpr std::size_t kBlockSize = 262144;

// Each block starts with this header; its text area follows it. The chain
// keeps every block reachable so that nothing in it ever counts as leaked.
struct PoolBlock {
  PoolBlock* previous;
  std::size_t size;
  std::size_t used;
  char* area() { return reinterpret_cast<char*>(this + 1); }
};

PoolBlock* newest_block = nullptr;

// Adopted texts, chained for the same reason as the blocks.
struct Adopted {
  Adopted* previous;
  std::string text;
};

Adopted* newest_adopted = nullptr;

PoolBlock* new_block(std::size_t size) {
  auto* block = static_cast<PoolBlock*>(std::malloc(sizeof(PoolBlock) + size));
  if (block == nullptr) {
    // Nothing sensible can go on without memory for texts.
    if (pool_failure_hook != nullptr) pool_failure_hook();
    std::fputs("tarn: out of memory\n", stderr);
    std::exit(1);
  }
  block->previous = newest_block;
  block->size = size;
  block->used = 0;
  return block;
}

}  // namespace

const char* pool_strdup(std::string_view text) {
  const std::size_t n = text.size();
  if (newest_block == nullptr || newest_block->size - newest_block->used < n + 3) {
    // The rest of the previous block is abandoned.
    newest_block = new_block(n + 2 > kBlockSize ? n + 2 : kBlockSize);
  }
  char* copy = newest_block->area() + newest_block->used;
  if (n > 0) std::memcpy(copy, text.data(), n);
  copy[n] = '\0';
  newest_block->used += n + 1;
  return copy;
}

const char* pool_strdup(const char* text) {
  return pool_strdup(std::string_view(text == nullptr ? "" : text));
}

char* pool_adopt(std::string&& text) {
  newest_adopted = new Adopted{newest_adopted, std::move(text)};
  return newest_adopted->text.data();
}

void use_huge_pages(void* start, std::size_t size) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + size) & ~(kHuge - 1);
  if (size < kHuge || first >= last) return;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
