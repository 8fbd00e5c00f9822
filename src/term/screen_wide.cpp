/*
 * Draws runs of UTF-8 text and recolours runs of cells on the wide-character curses standard
 * screen. draw_wide_text decodes characters with the text_width helpers, gathers each spacing
 * character and the combining characters after it into one cchar_t in wide_run, and writes the
 * whole run with a single wadd_wchnstr. With keep, it first reads the old cells into column_cells
 * so that each character takes the attributes of the column it lands on. wide_buffers_alloc must
 * size both buffers before anything is drawn, and both functions leave the cursor where they found
 * it.
 */
#include "term/screen_wide.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <vector>

#include "term/text_width.h"

namespace {

// Shared by every draw; the capacity minus one caps how many columns one call can fill.
std::vector<cchar_t> wide_run;     // the cells of one run, one per character
std::vector<chtype> column_cells;  // the cells drawn over, one per column

// The character being built: a spacing character and the combining ones
// that follow it.
struct PendingCell {
  wchar_t text[CCHARW_MAX + 1] = {};
  int length = 0;
  // The attributes of the column where the spacing character starts.
  chtype bits = 0;
};

void set_cell(cchar_t* cell, const wchar_t* text, chtype bits) {
  // setcchar takes attributes without colour bits and a separate pair number, so bits is split
  // into those two parts.
  setcchar(cell, text, bits & (A_ATTRIBUTES & ~A_COLOR), static_cast<short>(PAIR_NUMBER(bits)), nullptr);
}

}  // namespace

void wide_buffers_alloc(int cells) {
  // The extra slot is there because winchnstr stores a terminating zero after the cells it reads.
  wide_run.assign(static_cast<size_t>(cells) + 1, cchar_t{});
  column_cells.assign(static_cast<size_t>(cells) + 1, 0);
}

void wide_buffers_free() {
  std::vector<cchar_t>().swap(wide_run);
  std::vector<chtype>().swap(column_cells);
}

void draw_wide_text(const char* text, int len, int limit, int row, int col, bool keep, chtype bits) {
  // An empty wide_run means the buffers were never allocated or were freed, so nothing is drawn.
  if (stdscr == nullptr || text == nullptr || len <= 0 || wide_run.empty()) return;
  int cur_row, cur_col;
  getyx(stdscr, cur_row, cur_col);
  if (wmove(stdscr, row, col) == ERR) return;
  // Example: column 75 on an 80-column screen with limit 10 gives room 5, if the buffers hold at
  // least 5 cells.
  const int room = std::min({limit, getmaxx(stdscr) - col, static_cast<int>(wide_run.size()) - 1});
  if (keep) winchnstr(stdscr, column_cells.data(), room);
  int cells = 0, column = 0;
  PendingCell pending;
  const auto flush = [&] {
    if (pending.length == 0) return;
    pending.text[pending.length] = L'\0';
    set_cell(&wide_run[static_cast<size_t>(cells++)], pending.text, pending.bits);
    pending.length = 0;
  };
  const auto bits_at = [&](int column) { return keep ? column_cells[static_cast<size_t>(column)] & A_ATTRIBUTES : bits; };
  for (int at = 0; at < len;) {
    const TextChar c = char_at(text, len, at);
    at += c.bytes;
    const char32_t code = shown_char(c.code);
    const int width = char_columns(code);
    if (width == 0) {
      // A combining character with no base before it, or one past CCHARW_MAX, is dropped.
      if (pending.length > 0 && pending.length < CCHARW_MAX) pending.text[pending.length++] = static_cast<wchar_t>(code);
      continue;
    }
    flush();
    // Example: a two-column character at column 79 with room 80 does not fit, so column 79 is
    // blanked and drawing stops.
    if (column + width > room) {
      // A wide character cut by the edge leaves its column blank.
      static const wchar_t blank[2] = {L' ', L'\0'};
      // The blank cells keep the attributes of the columns they cover.
      for (; column < room; ++column) set_cell(&wide_run[static_cast<size_t>(cells++)], blank, bits_at(column));
      break;
    }
    pending.text[pending.length++] = static_cast<wchar_t>(code);
    pending.bits = bits_at(column);
    column += width;
  }
  flush();
  // The run is written only after every character is built, so a cut run still draws the
  // characters that fit.
  wadd_wchnstr(stdscr, wide_run.data(), cells);
  wmove(stdscr, cur_row, cur_col);
}

void recolour_wide(int count, int row, int col, chtype bits) {
  if (stdscr == nullptr || count <= 0) return;
  int cur_row, cur_col;
  getyx(stdscr, cur_row, cur_col);
  if (wmove(stdscr, row, col) == ERR) return;
  // The count is clipped at the right edge; wchgat changes only attributes and pair, so the
  // characters and their widths stay.
  wchgat(stdscr, std::min(count, getmaxx(stdscr) - col), bits & (A_ATTRIBUTES & ~A_COLOR),
         static_cast<short>(PAIR_NUMBER(bits)), nullptr);
  wmove(stdscr, cur_row, cur_col);
}
