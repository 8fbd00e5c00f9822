// The local panel's directory: the process's working directory as last read.
#pragma once
#include <vector>

#include "transfer/remote_dir.h"

struct LocalDir {
  const char* path = "";           // absolute path of the working directory, string pool
  int count = 0;                   // number of entries, ".." included
  std::vector<FileEntry> entries;  // count elements; grows with the directory
  int cursor = 0;
  int first = 0;
};

extern LocalDir local_dir;

// Reads the working directory into local_dir and sorts it. When previous lies
// inside the new directory, the cursor rests on the entry it leads through.
void read_local_dir(const char* previous);
// Changes the working directory to a typed path, reporting failures.
void change_local_dir(const char* text);
