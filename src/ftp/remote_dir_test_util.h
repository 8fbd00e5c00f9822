// Entries for tests that build a cached or local directory by hand.
#pragma once
#include <cstdint>

#include "ftp/remote_dir.h"

inline FileEntry entry_of(int flags, std::int64_t size, const char* name = "") {
  FileEntry entry;
  entry.name = name;
  entry.flags = flags;
  entry.size = size;
  return entry;
}
