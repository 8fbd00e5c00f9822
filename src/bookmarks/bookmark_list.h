// Cursor and first shown row of the lists in the bookmark windows (folders,
// bookmarks of a folder, the folder chooser).
#pragma once
#include "term/keys.h"

// Keys of the bookmark windows beyond those of term/key_codes.h.
constexpr KeyCode KC_CTRL_E = 5;
constexpr KeyCode KC_CTRL_LEFT = 371;
constexpr KeyCode KC_CTRL_UP = 397;
constexpr KeyCode KC_CTRL_DOWN = 401;

struct ListPos {
  int cursor = 0;
  int top = 0;  // item on the first list row
};

// Rows a list window moves by: screen rows - 6.
int bookmark_page_size();

// Applies a movement key (Up, Down, PgUp, PgDn, Home, End) to pos over n
// items with page size p. 1 when key is one of them (an empty list then
// stays put), 0 for any other key.
int move_in_list(KeyCode key, ListPos& pos, int n, int p);

// After the item under the cursor was removed from a list now holding n:
// the cursor stays, moved up to the new last item when needed.
void after_removal(ListPos& pos, int n);

// Moves top so that the cursor is on one of the p rows from it.
void keep_visible(ListPos& pos, int p);
