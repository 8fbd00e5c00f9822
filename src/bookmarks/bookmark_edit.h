// Changes the bookmark windows make to the loaded store; each one that
// changes something sets the store's changed flag.
#pragma once
#include "bookmarks/bookmark_store.h"

// ring_bell kind of a bookmark that cannot be stored as typed.
constexpr int REFUSAL_BELL = 4;

// The short beep of a key that cannot be done here.
void beep_refusal();

// Asks for a new name of the folder; 1 when it was renamed.
int rename_folder(int index);
// Asks for a name and appends a new, empty folder; 1 when one was added.
int add_folder();
// Removes the folder, asking first when it holds bookmarks. The last folder
// and the folder numbered keep are refused with a beep. 1 when removed.
int delete_folder(int index, int keep);

// The bookmark form on b until what was typed can be stored; 1 when b took
// the typed values, 0 when the form was cancelled.
int edit_bookmark_form(Bookmark& b, bool is_new);

// Swaps items at and at + step of v when both exist; 1 when swapped.
template <class T>
int swap_items(T& v, int at, int step) {
  const int other = at + step;
  if (at < 0 || other < 0 || at >= static_cast<int>(v.size()) || other >= static_cast<int>(v.size()))
    return 0;
  std::swap(v[static_cast<std::size_t>(at)], v[static_cast<std::size_t>(other)]);
  return 1;
}

// The folder chooser for b, a new bookmark or one being moved out of the
// folder numbered *from (nullptr for a new one). That folder cannot be
// deleted here, and *from follows deletions before it. 1 when a folder was
// chosen and b appended to it; 0 when none was, or the one chosen is full.
int choose_folder_for(const Bookmark& b, int* from);
