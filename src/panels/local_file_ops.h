// The local panel's commands that change or open files. Each returns the
// parts to redraw (0 for none: a cancelled prompt or nothing to act on).
#pragma once
#include <string>

#include "ftp/remote_dir.h"

// Room for a typed name or path: long enough that no real path is cut.
constexpr int LOCAL_TEXT_SIZE = 4096;

// The entry under the local panel's cursor, or none in an empty panel.
const FileEntry* local_cursor_entry();

// ".." names the directory above: never deleted, renamed nor marked.
bool is_parent_entry(const FileEntry& entry);
// F8's question: the entry it deletes by name, or how many marked ones.
// marked 0: the entry named.
std::string delete_question(int marked, const char* name);

int local_mkdir();
int local_rename();
int local_delete();
int local_view();
