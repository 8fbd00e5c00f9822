// Marked files over the directory cache, and which cached directories lie
// below another.
#pragma once
#include <cstdint>

struct MarkedCount {
  int files = 0;
  int dirs = 0;             // directories holding at least one marked file
  std::uint64_t bytes = 0;  // sizes summed, held at the largest value
};

// Counts marked files in every cached directory, or with subtree_only in the
// current directory and those below it.
MarkedCount count_marked(int subtree_only);

// 1 when path is dir or lies below it ("/" holds every absolute path).
int dir_contains(const char* dir, const char* path);
