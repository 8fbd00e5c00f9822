// Marking in the remote panel: single entries, whole directory trees (read
// from the server first when the cache lacks part of them), and the marking
// commands over one directory or the whole cache.
#pragma once
#include <string>

#include "config/command_ids.h"

// The select command: toggles a file's mark, or marks or unmarks a
// directory's whole tree; then the cursor moves down. Like mark_command, it
// returns the parts of the screen it changed.
int select_entry();
// select-all, deselect-all, invert-selection, select-alldirs,
// deselect-alldirs, select-by-filter and deselect-by-filter.
int mark_command(CommandCode command);

// 1 when every directory of the tree at path is cached: at least one cached
// directory lies in it, and every subdirectory of each has its own slot.
int tree_is_cached(const std::string& path);
// Sets (mark 1) or clears (mark 0) the marks of the directories and files of
// every cached directory in the tree at path.
void mark_tree(const std::string& path, int mark);
