// Drawing of the bookmark browser and the folder chooser: the framed
// window, its title, and the rows of folders and bookmarks.
#pragma once
#include <string>

#include "bookmarks/bookmark_list.h"
#include "bookmarks/bookmark_store.h"
#include "term/screen.h"

constexpr int LIST_FIRST_ROW = 3;
constexpr int LIST_COL = 6;
int list_row_count();  // rows 3 to rows - 3
int list_width();      // cols - 12

// The window over the panels: background, frame.
void draw_list_window();
// The browser's header on the top frame line, at column 7.
void draw_browser_header(const std::string& text);
// The chooser's title, centred on the top frame line.
void draw_chooser_title(const char* title);

// The row a bookmark shows and the stretch of it (start, length) drawn in
// the host-path colours; length 0 for none.
struct BookmarkRow {
  std::string text;
  int highlight_start = 0, highlight_len = 0;
};
// The server part: [user@]host[:port] - path.
std::string bookmark_server_text(const Bookmark& b);
BookmarkRow bookmark_row(const Bookmark& b, int show_server_info);
void draw_bookmark_row(const Bookmark& b, bool on_cursor, int width, int row, int col);
// One list row of text, padded and cut to the list width.
void draw_text_row(const std::string& text, bool on_cursor, int row);

// Draws list row r (0 = first): draw(index, on_cursor, screen row) for an
// item, a blank row past the last of the n items.
template <class DrawItem>
void draw_list_row(int r, const ListPos& pos, int n, DrawItem draw) {
  const int index = pos.top + r;
  const int row = LIST_FIRST_ROW + r;
  if (index >= 0 && index < n)
    draw(index, index == pos.cursor, row);
  else
    draw_text_row("", false, row);
}
