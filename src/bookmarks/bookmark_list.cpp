/*
 * Cursor movement for the bookmark lists. A table maps each movement key to a function that
 * updates cursor and top over n items with page size p, and move_in_list picks the matching entry.
 * after_removal and keep_visible repair a ListPos after the list shrank or the cursor jumped.
 */
#include "bookmarks/bookmark_list.h"

#include <algorithm>

#include "core/app.h"
#include "term/key_codes.h"

namespace {
struct Movement {
  KeyCode key;
  void (*move)(ListPos& pos, int n, int p);
};

constexpr Movement movements[] = {
    {KC_UP,
     [](ListPos& s, int, int) {
       s.cursor = std::max(s.cursor - 1, 0);
       s.top = std::min(s.top, s.cursor);
     }},
    {KC_DOWN,
     [](ListPos& s, int n, int p) {
       s.cursor = std::min(s.cursor + 1, n - 1);
       // The top follows one row at a time once the cursor leaves the page. Example with n=10,
       // p=4, cursor 3, top 0: cursor becomes 4 and top becomes max(0, min(1, 1)) = 1.
       s.top = std::max(s.top, std::min(s.top + 1, s.cursor - p + 1));
     }},
    {KC_PGUP,
     [](ListPos& s, int, int p) {
       s.cursor = std::max(s.cursor - (p - 1), 0);
       s.top = std::min(s.top, s.cursor);
     }},
    {KC_PGDN,
     [](ListPos& s, int n, int p) {
       s.cursor = std::min(s.cursor + (p - 1), n - 1);
       s.top = std::max(s.top, s.cursor - p + 1);
     }},
    {KC_HOME, [](ListPos& s, int, int) { s = ListPos{}; }},
    {KC_END,
     [](ListPos& s, int n, int p) {
       s.cursor = n - 1;
       // With n=10 and p=4, top is 6, so the last four items fill the page; with n=3, top is 0.
       s.top = std::max(n - p, 0);
     }},
};
}  // namespace

int bookmark_page_size() { return screen_rows - 6; }

int move_in_list(KeyCode key, ListPos& pos, int n, int p) {
  for (const Movement& m : movements) {
    if (m.key != key) continue;
    // The table functions assume n>0; for an empty list the key is still reported as handled.
    if (n > 0) m.move(pos, n, p);
    return 1;
  }
  return 0;
}

void after_removal(ListPos& pos, int n) {
  pos.cursor = std::clamp(pos.cursor, 0, std::max(n - 1, 0));
  pos.top = std::min(pos.top, pos.cursor);
}

void keep_visible(ListPos& pos, int p) {
  // Clamps top between cursor-p+1 (not below 0) and cursor, treating p below 1 as 1. With cursor
  // 9, top 0, p 4, top becomes 6.
  pos.top = std::clamp(pos.top, std::max(pos.cursor - std::max(p, 1) + 1, 0), pos.cursor);
}
