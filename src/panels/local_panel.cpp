// Drawing of the local panel: the shared status line, one row per entry in
// the remote panel's form and the working directory at the bottom.
#include "core/app.h"
#include "panels/local_command.h"
#include "panels/local_dir.h"
#include "panels/panel.h"
#include "panels/quick_search.h"

void draw_local_panel() {
  draw_panel_status(panel_totals(local_dir));
  const int count = entries_held(local_dir);
  const int file_rows = screen_rows - 4;
  const std::tm now = local_now();
  for (int r = 0; r < file_rows; r++) {
    const int i = local_dir.first + r;
    if (i < 0 || i >= count) {
      draw_entry_row(nullptr, false, "", 2 + r);
      continue;
    }
    const FileEntry& entry = local_dir.entries[i];
    draw_entry_row(&entry, i == local_dir.cursor, entry_row_text(entry, local_hscroll, now), 2 + r);
  }
  put_panel_line(local_dir.path, screen_rows - 1);
  screen_update();
}

void local_quick_search_locate() {
  quick_search_locate(local_dir);
  local_dir.first = quick_search_first_row(local_dir.cursor);
}
