/*
 * Draws the bookmark and folder lists in a framed window over the panels, sized from the current
 * screen: the frame spans rows 2 to rows-2, and the list is cols-12 wide. bookmark_row turns a
 * bookmark into its row text plus the stretch drawn in host-path colours. draw_bookmark_row paints
 * the whole row, then recolours that stretch.
 */
#include "bookmarks/bookmark_window.h"

#include <algorithm>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "term/text_width.h"
#include "ui/draw.h"

int list_row_count() { return screen_rows - 5; }
int list_width() { return screen_cols - 12; }

void draw_list_window() {
  const int bottom = screen_rows - 2, right = screen_cols - 5;
  fill_rect(2, 4, bottom, right, Cell{' ', settings.colours.bookmark_background});
  draw_frame(2, 4, bottom, right);
}

void draw_browser_header(const std::string& text) {
  put_char_repeat(msg(M_HBAR), list_width(), 2, 7);
  // fit_bytes gives how many bytes of text fit in the list width; the header is drawn over the
  // start of the bar.
  const int len = fit_bytes(text.data(), static_cast<int>(text.size()), list_width());
  if (len > 0) put_text(text.data(), len, 2, 7);
}

void draw_chooser_title(const char* title) {
  const int len = fit_bytes(title, static_cast<int>(std::string(title).size()), list_width());
  // Centred between columns 5 and cols-5, using the title's width on screen.
  if (len > 0) put_text(title, len, 2, (screen_cols - 10 - text_columns(title, len)) / 2 + 5);
}

std::string bookmark_server_text(const Bookmark& b) {
  // An IPv6 address followed by a port goes in brackets.
  const bool bracket = b.port != settings.default_port && b.host.find(':') != std::string::npos;
  const std::string host = bracket ? "[" + b.host + "]" : b.host;
  std::string text = b.user.empty() ? host : b.user + "@" + host;
  if (b.port != settings.default_port) text += ":" + std::to_string(b.port);
  return text + " - " + b.path;
}

BookmarkRow bookmark_row(const Bookmark& b, int show_server_info) {
  const std::string server = bookmark_server_text(b);
  // An empty or all-space description shows the server text instead, highlighted in full.
  if (b.description.find_first_not_of(' ') == std::string::npos)
    return {server, 0, text_columns(server)};
  if (!show_server_info) return {b.description, 0, 0};
  // The highlight starts after the description and the four characters "   [", so "Desc" gives 4+4
  // = 8, and it stops before the closing bracket.
  return {b.description + "   [" + server + "]", text_columns(b.description) + 4, text_columns(server)};
}

namespace {
void put_padded(const std::string& text, int width, int row, int col, Attribute attr) {
  const std::string shown = fit_columns(text, width);
  if (width > 0) put_text_attr(shown.data(), static_cast<int>(shown.size()), row, col, attr);
}
}  // namespace

void draw_bookmark_row(const Bookmark& b, bool on_cursor, int width, int row, int col) {
  const Colours& c = settings.colours;
  const BookmarkRow shown = bookmark_row(b, settings.bmk_show_server_info);
  put_padded(shown.text, width, row, col, on_cursor ? c.bookmark_pointer : c.bookmark_background);
  // The highlight is cut to what fits in width; a length of 0 or less draws nothing.
  const int len = std::min(shown.highlight_len, width - shown.highlight_start);
  if (len > 0)
    put_attr_repeat(on_cursor ? c.bookmark_hostpath_pointer : c.bookmark_hostpath, len, row,
                    col + shown.highlight_start);
}

void draw_text_row(const std::string& text, bool on_cursor, int row) {
  const Colours& c = settings.colours;
  put_padded(text, list_width(), row, LIST_COL,
             on_cursor ? c.bookmark_pointer : c.bookmark_background);
}
