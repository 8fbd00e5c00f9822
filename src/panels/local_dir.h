// The local panel's directory: the process's working directory as last read.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "ftp/remote_dir.h"

struct LocalDir {
  const char* path = "";           // absolute path of the working directory, string pool
  int count = 0;                   // number of entries, ".." included
  std::vector<FileEntry> entries;  // count elements; grows with the directory
  int cursor = 0;
  int first = 0;
  mutable TotalsCache totals;  // see panel_totals()
  // The names and lines the entries point into. Released with the entries
  // at the next reading, so rereading a large directory does not pile up
  // copies; keep a copy of a name that must outlive read_local_dir().
  std::deque<std::string> texts;
};

extern LocalDir local_dir;

// Reads the working directory into local_dir and sorts it. When previous lies
// inside the new directory, the cursor rests on the entry it leads through.
// A working directory that was removed or cannot be read gives way to $HOME,
// then to "/".
void read_local_dir(const char* previous);
// Changes the working directory to a typed path, reporting failures.
void change_local_dir(const char* text);

// Sorts local_dir by local_sort and local_sort_dir; cursor and first row go
// to 0. Nothing for an empty directory.
void sort_local_dir();
// Cursor to 0, then to the entry named name (ignoring case) with that entry
// on the last row of the page.
void locate_local_entry(const char* name);

// --- Parts exposed for the tests ---

// The panel line of one entry: size (blank for a directory), date, time, name.
std::string local_raw_line(const char* name, std::int64_t size, const std::tm& time, bool dir);
// The drive named by a typed "X:..." path: 0 to 25 for a letter, 2 (C, the
// only drive here) for any other character; -1 when text names no drive.
int local_drive(const char* text);
// The entry after the cursor's, else the one before it, else none: where the
// cursor goes once the entry under it is deleted.
std::string name_after_delete(const LocalDir& dir);
