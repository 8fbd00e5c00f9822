/*
 * Prints a failed fuzz check's location and condition, then aborts.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

void fuzz_fail(const char* what, const char* file, int line) {
  // Output reads "path:42: check failed: size > 0" for FUZZ_CHECK(size > 0).
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}
