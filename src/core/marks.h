// Marked files over the directory cache, and the question before leaving a
// connection behind.
#pragma once
#include <cstdint>

#include "util/paths.h"  // dir_contains

struct MarkedCount {
  int files = 0;
  int dirs = 0;             // directories holding at least one marked file
  std::uint32_t bytes = 0;  // sizes summed modulo 2^32
};

// Counts marked files in every cached directory, or with subtree_only in the
// current directory and those below it.
MarkedCount count_marked(int subtree_only);

// 1 to go ahead (not connected, or the user said yes), 0 to stay.
int confirm_logoff();
