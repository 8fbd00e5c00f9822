#include <algorithm>

#include "config/command_ids.h"
#include "core/app.h"
#include "panels/panel.h"

void move_cursor(int command, int& first, int& cursor, int count, int page) {
  if (count <= 0) return;
  switch (command) {
    case CMD_NAV_HOME:
      cursor = 0;
      first = 0;
      break;
    case CMD_NAV_UP:
      cursor = std::max(0, cursor - 1);
      first = std::min(first, cursor);
      break;
    case CMD_NAV_PAGE_UP:
      cursor = std::max(0, cursor - page);
      first = std::min(first, cursor);
      break;
    case CMD_NAV_END:
      cursor = count - 1;
      first = std::max(0, count - page);
      break;
    case CMD_NAV_DOWN:
      cursor = std::min(count - 1, cursor + 1);
      first = std::max(first, std::min(first + 1, cursor - page + 1));
      break;
    case CMD_NAV_PAGE_DOWN:
      cursor = std::min(count - 1, cursor + page);
      first = std::max(first, cursor - page + 1);
      break;
    default: break;
  }
}

int filled_first(int first, int count, int rows) {
  const int file_rows = rows - 4;  // both panels: two rows above, two below
  return std::max(0, std::min(first, count - file_rows));
}

// The cursor stays at most rows - 7 rows below the first file row, which
// shows the two entries after it in the last two file rows; at the end of
// the listing it goes down into them rather than leave them empty.
int first_for_cursor(int first, int cursor, int rows, int count) {
  const int reach = rows - 7;
  const int low = cursor <= 0 || reach <= 0 ? cursor : cursor - std::min(cursor, reach);
  // Lowering first never hides the cursor: it is at most count - 1.
  return filled_first(first > cursor ? low : std::max(first, low), count, rows);
}

void scroll_to_cursor() {
  RemoteDir* dir = remote_panel_dir();
  if (dir != nullptr)
    dir->first = first_for_cursor(dir->first, dir->cursor, screen_rows, entries_held(*dir));
}
