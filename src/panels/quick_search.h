// The quick search: letters typed in a panel move its cursor to the first
// entry whose name begins with them.
#pragma once
#include <functional>
#include <string>

#include "term/keys.h"

constexpr int QUICK_SEARCH_MAX = 79;
extern std::string quick_search;

// The index of the first of count entries whose name shares the longest
// case-blind prefix with quick_search (0 when none shares a character);
// quick_search is cut to that prefix.
int quick_search_best(int count, const std::function<const char*(int)>& name_at);

// Moves the cursor of a panel directory (RemoteDir or LocalDir).
template <class Dir>
void quick_search_locate(Dir& dir) {
  dir.cursor = quick_search_best(dir.count, [&dir](int i) { return dir.entries[i].name; });
}

// The local panel's first row after a quick search: the cursor half a page down.
int quick_search_first_row(int cursor);

// A plain key typed into a panel: 1 when taken as a search character.
int quick_search_key(KeyCode key);
