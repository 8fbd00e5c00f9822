// State and operations the two file panels share: views, horizontal
// offsets, sort orders, cursor movement and the remote panel's drawing.
#pragma once
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "ftp/remote_dir.h"
#include "term/screen.h"
#include "ui/format.h"
#include "util/saturate.h"

// listing_view values.
constexpr int VIEW_RAW = 1;     // each row shows the listing line as received
constexpr int VIEW_PARSED = 2;  // date, size and name columns

enum SortMode : int {
  SORT_NONE = 0,  // listing order
  SORT_NAME = 1,
  SORT_EXT = 2,
  SORT_SIZE = 3,
  SORT_TIME = 4,
};

extern int listing_view;
extern int remote_hscroll, local_hscroll;  // characters hidden left of the names or lines
extern int local_sort, local_sort_dir;

// What the remote panel keeps beside the listings it shows.
struct RemotePanel {
  int sort = SORT_NAME;  // a SortMode
  int sort_dir = 1;      // 1 ascending, -1 descending
};
extern RemotePanel remote_panel;

// The view and the local sort order from the settings, as at start-up.
void init_panel_state();
// A new site starts with the sort order of the default-sort setting.
void reset_remote_panel();

// The directory the remote panel shows, or none while the cache is empty.
RemoteDir* remote_panel_dir();

// --- Sorting ---

// Read by compare_entries(); set immediately before each sort.
extern int compare_mode, compare_direction;

// Negative when a goes before b: ".." first, then directories (except in
// listing order), then the mode's keys times the direction.
int compare_entries(const FileEntry& a, const FileEntry& b);
// Sorts the first count entries with mode and direction.
void sort_entries(FileEntry* entries, int count, int mode, int direction);
// Index of the first of count entries named name, ignoring case, or -1.
int find_entry(const FileEntry* entries, int count, const char* name);

// A panel directory (RemoteDir or the local one): entries, count, cursor
// and first. Its count is never trusted beyond the entries it holds.
template <class Dir>
int entries_held(const Dir& dir) {
  return std::clamp(dir.count, 0, static_cast<int>(std::size(dir.entries)));
}
// Sorts dir and puts cursor and first row on 0; nothing when it is empty.
template <class Dir>
void sort_panel_dir(Dir& dir, int mode, int direction) {
  if (entries_held(dir) <= 0) return;
  sort_entries(std::data(dir.entries), entries_held(dir), mode, direction);
  dir.cursor = 0;
  dir.first = 0;
}
// Cursor to 0, then to the first entry named name (ignoring case); returns
// its index or -1.
template <class Dir>
int locate_entry(Dir& dir, const char* name) {
  dir.cursor = 0;
  const int found = find_entry(std::data(dir.entries), entries_held(dir), name);
  if (found >= 0) dir.cursor = found;
  return found;
}

// Sorts the remote panel's directory by the site's order; cursor and first
// row go to 0. Nothing for an empty directory.
void sort_remote_dir();
// Cursor to the entry named name (ignoring case) and into view, else to 0
// with the first row left alone.
void locate_remote_entry(const char* name);

// --- Cursor ---

// nav-up, nav-down, nav-page-up, nav-page-down, nav-home and nav-end on a
// panel of count entries; other commands and an empty panel change nothing.
void move_cursor(int command, int& first, int& cursor, int count, int page);
// first lowered, when needed, so that a panel of count entries on a screen
// of rows leaves no file row empty while entries remain above it.
int filled_first(int first, int count, int rows);
// The remote panel's first row that keeps cursor in view on a screen of
// rows, two entries below it when there are more, no file row left empty.
int first_for_cursor(int first, int cursor, int rows, int count);
// Applies first_for_cursor() to the remote panel's directory.
void scroll_to_cursor();
// After a change of screen size: both panels laid out around their cursors.
void fit_panels_to_screen();

// --- Drawing shared by both panels ---

// The status-line totals of dir, added up only when its entries or marks
// changed since the last call.
template <class Dir>
const PanelTotals& panel_totals(const Dir& dir) {
  TotalsCache& cache = dir.totals;
  if (cache.known) return cache.sums;
  PanelTotals t;
  const int count = entries_held(dir);
  for (int i = 0; i < count; i++) {
    const FileEntry& entry = dir.entries[i];
    if (entry.flags & FE_DIR) {
      if (entry.flags & FE_MARKED) t.marked_dirs = sat_add(t.marked_dirs, 1);
      continue;
    }
    t.files = sat_add(t.files, 1);
    t.bytes = add_size(t.bytes, entry.size);
    if (entry.flags & FE_MARKED) {
      t.marked = sat_add(t.marked, 1);
      t.marked_bytes = add_size(t.marked_bytes, entry.size);
    }
  }
  cache.sums = t;
  cache.known = true;
  return cache.sums;
}
// Status line of either panel from its totals, then the quick-search line.
// not_connected: the remote panel shows a listing kept from a closed connection.
void draw_panel_status(const PanelTotals& totals, bool not_connected = false);
// Rows 0, 1, screen_rows - 2 and screen_rows - 1 in attr.
void draw_panel_frame(Attribute attr);
// text cut or padded with spaces to the screen width on row, keeping the
// attributes already there (status and bottom lines).
void put_panel_line(const std::string& text, int row);
// The raw line of entry once hscroll characters are hidden, cut at the
// longest row text.
std::string raw_row_text(const FileEntry& entry, int hscroll);
// The date, grouped size and name of entry, the name shifted by hscroll:
// the row form both panels share, so a file reads the same on either side.
// now is the current local time (recent dates show the time of day).
std::string entry_row_text(const FileEntry& entry, int hscroll, const std::tm& now);
// The current local time, for entry_row_text.
std::tm local_now();
// One file row: entry's text over the whole width in its row colour, or a
// blank row in the regular-file colour when there is no entry.
void draw_entry_row(const FileEntry* entry, bool under_cursor, std::string text, int row);

// --- Remote panel drawing ---

// The text of one parsed or raw row for entry, before padding; now is the
// current local time. Other views give an empty text.
std::string remote_row_text(const FileEntry& entry, int view, int hscroll, const std::tm& now);
// File rows and bottom line of the remote panel.
void draw_remote_files();
// Status line and the quick-search line of the remote panel.
void draw_remote_status();
