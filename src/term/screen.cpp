// PC-style character-cell drawing on the curses standard screen. Attribute
// bytes become colour pairs plus bold; nothing shows before screen_update().
#include "term/screen.h"
#include "term/terminal_rescue.h"

#include <curses.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "term/colour_pairs.h"
#include "term/layers.h"
#include "term/job_control.h"
#include "term/resize.h"
#include "term/screen_wide.h"
#include "term/text_width.h"

struct SavedRect {
  int rows;
  int width;
  std::vector<chtype> cells;  // per row: width cells and a terminating zero cell
  unsigned generation;        // of the screen the cells were read from
  // In UTF-8 mode the cells by characters instead (a wide one counts once).
  std::vector<cchar_t> wide_cells;
};

namespace {

constexpr int STAGING_CELLS = 36000;
constexpr Attribute BRIGHT = 0x08;

// winchnstr() stores a terminating zero after the cells it reads.
std::vector<chtype> run_buffer;
std::vector<unsigned char> char_buffer;
bool is_open = false;
bool held = false;  // too small to draw in: drawing waits for a larger screen
int open_rows = 0, open_cols = 0;

unsigned char clean(unsigned char c) { return c < 32 || c == 127 ? ' ' : c; }

// The pair and bold part of a cell drawn in attr.
chtype attr_bits(Attribute attr) {
  chtype bits = COLOR_PAIR(pair_for_attr(colour_pairs, attr, init_pair));
  if (attr & BRIGHT) bits |= A_BOLD;
  return bits;
}

// The frame every drawing call runs: remember the cursor, read the existing
// cells if needed, let build() fill the run, write it, put the cursor back.
// A start outside the screen changes nothing.
template <typename Build>
void draw_run(int row, int col, int count, bool read_existing, Build build) {
  if (stdscr == nullptr || run_buffer.empty() || count <= 0 || held) return;
  int cur_row, cur_col;
  getyx(stdscr, cur_row, cur_col);
  if (wmove(stdscr, row, col) == ERR) return;
  count = std::min({count, STAGING_CELLS, getmaxx(stdscr) - col});
  if (read_existing) winchnstr(stdscr, run_buffer.data(), count);
  build(run_buffer.data(), count);
  waddchnstr(stdscr, run_buffer.data(), count);
  wmove(stdscr, cur_row, cur_col);
}

// Cleans the first count bytes of text into the character buffer.
void clean_text(const char* text, int count) {
  count = std::clamp(count, 0, STAGING_CELLS);
  for (int i = 0; i < count; ++i) char_buffer[i] = clean(static_cast<unsigned char>(text[i]));
}

void replace_chars(chtype* run, int count) {
  for (int i = 0; i < count; ++i) run[i] = (run[i] & ~A_CHARTEXT) | char_buffer[i];
}

// The first character of text repeated to fill count columns, for the
// UTF-8 drawing of the repeat calls.
void draw_wide_repeat(const char* one, int bytes, int count, int row, int col, bool keep, chtype bits) {
  static std::string repeated;
  repeated.clear();
  const int times = std::clamp(count, 0, STAGING_CELLS);
  for (int i = 0; i < times; ++i) repeated.append(one, static_cast<size_t>(bytes));
  draw_wide_text(repeated.data(), static_cast<int>(repeated.size()), count, row, col, keep, bits);
}

bool drawing_off() { return stdscr == nullptr || held; }

void blank_all_rows(chtype bits) {
  const int width = std::min(getmaxx(stdscr), STAGING_CELLS);
  for (int i = 0; i < width; ++i) run_buffer[i] = ' ' | bits;
  for (int row = 0; row < getmaxy(stdscr); ++row) mvwaddchnstr(stdscr, row, 0, run_buffer.data(), width);
  wmove(stdscr, 0, 0);
}

}  // namespace

void screen_buffers_alloc() {
  run_buffer.assign(STAGING_CELLS + 1, 0);
  char_buffer.assign(STAGING_CELLS, 0);
  wide_buffers_alloc(STAGING_CELLS);
}

void screen_buffers_free() {
  std::vector<chtype>().swap(run_buffer);
  std::vector<unsigned char>().swap(char_buffer);
  wide_buffers_free();
}

void screen_open() {
  if (stdscr == nullptr) {  // later opens reuse the screen already started
    watch_resize();  // before initscr(), which would install a handler of its own
    watch_job_control();
    initscr();
    remember_terminal();
  }
  detect_text_mode();
  intrflush(stdscr, FALSE);
  // The terminal's signal characters (Ctrl-C, Ctrl-\, Ctrl-Z) and flow
  // control arrive as keys: none of them ends or freezes the program
  // behind the user's back.
  raw();
  noecho();
  nonl();
  typeahead(-1);
  meta(stdscr, TRUE);  // the keypad stays off: escape sequences are decoded by us
  if (!has_colors()) {
    endwin();
    std::fputs("this terminal does not support colour\n\n", stderr);
    std::exit(1);
  }
  start_color();
  reset_pair_table(colour_pairs, COLOR_PAIRS);
  init_pair(1, COLOR_WHITE, COLOR_BLACK);
  if (run_buffer.empty()) screen_buffers_alloc();
  open_rows = LINES;
  open_cols = COLS;
  is_open = true;
  blank_all_rows(COLOR_PAIR(1));
  show_cursor(0);
  touchwin(stdscr);  // repaint the whole terminal, whatever it showed before
  wrefresh(stdscr);
}

void screen_close() {
  if (!is_open) return;
  blank_all_rows(COLOR_PAIR(0));  // the terminal's own colours
  wrefresh(stdscr);
  noraw();
  echo();
  nl();
  wrefresh(stdscr);
  endwin();
  is_open = false;
}

bool screen_is_open() { return is_open; }

void put_char_repeat(const char* text, int count, int row, int col) {
  if (text == nullptr) return;
  if (utf8_text()) {
    if (drawing_off() || text[0] == '\0') return;
    const int bytes = char_at(text, static_cast<int>(std::strlen(text)), 0).bytes;
    return draw_wide_repeat(text, bytes, count, row, col, true, 0);
  }
  const chtype ch = clean(static_cast<unsigned char>(text[0]));
  draw_run(row, col, count, true, [ch](chtype* run, int n) {
    for (int i = 0; i < n; ++i) run[i] = (run[i] & ~A_CHARTEXT) | ch;
  });
}

void put_attr_repeat(Attribute attr, int count, int row, int col) {
  if (utf8_text()) {
    if (!drawing_off()) recolour_wide(count, row, col, attr_bits(attr));
    return;
  }
  draw_run(row, col, count, true, [attr](chtype* run, int n) {
    const chtype bits = attr_bits(attr);
    for (int i = 0; i < n; ++i) run[i] = (run[i] & A_CHARTEXT) | bits;
  });
}

void put_cell_repeat(Cell cell, int count, int row, int col) {
  if (utf8_text()) {
    if (drawing_off()) return;
    // A lone byte above 127 is no UTF-8 character.
    const char one = static_cast<char>(cell.ch);
    const bool ascii = cell.ch < 0x80;
    return draw_wide_repeat(ascii ? &one : "\xEF\xBF\xBD", ascii ? 1 : 3, count, row, col, false,
                            attr_bits(cell.attr));
  }
  draw_run(row, col, count, false, [cell](chtype* run, int n) {
    const chtype c = clean(cell.ch) | attr_bits(cell.attr);
    for (int i = 0; i < n; ++i) run[i] = c;
  });
}

void put_text(const char* text, int len, int row, int col) {
  if (text == nullptr) return;
  if (utf8_text()) {
    if (!drawing_off()) draw_wide_text(text, len, STAGING_CELLS, row, col, true, 0);
    return;
  }
  draw_run(row, col, len, true, [text](chtype* run, int n) {
    clean_text(text, n);
    replace_chars(run, n);
  });
}

void put_text_attr(const char* text, int len, int row, int col, Attribute attr) {
  if (text == nullptr) return;
  if (utf8_text()) {
    if (!drawing_off()) draw_wide_text(text, len, STAGING_CELLS, row, col, false, attr_bits(attr));
    return;
  }
  draw_run(row, col, len, false, [text, attr](chtype* run, int n) {
    clean_text(text, n);
    const chtype bits = attr_bits(attr);
    for (int i = 0; i < n; ++i) run[i] = char_buffer[i] | bits;
  });
}

void fill_rect(int top, int left, int bottom, int right, Cell cell) {
  for (int row = top; row <= bottom; ++row) put_cell_repeat(cell, right - left + 1, row, left);
}

SavedRect* save_rect(int top, int left, int bottom, int right) {
  auto* saved = new SavedRect{std::max(0, bottom - top + 1), std::max(0, right - left + 1), {},
                              screen_generation(), {}};
  const int stride = saved->width + 1;
  const size_t total = static_cast<size_t>(saved->rows) * stride;
  const bool wide = utf8_text();
  if (wide)
    saved->wide_cells.assign(total, cchar_t{});
  else
    saved->cells.assign(total, 0);
  if (stdscr == nullptr) return saved;
  int cur_row, cur_col;
  getyx(stdscr, cur_row, cur_col);
  for (int i = 0; i < saved->rows; ++i) {
    if (wmove(stdscr, top + i, left) == ERR) continue;
    const size_t at = static_cast<size_t>(i) * stride;
    if (wide)
      win_wchnstr(stdscr, &saved->wide_cells[at], saved->width);
    else
      winchnstr(stdscr, &saved->cells[at], saved->width);
  }
  wmove(stdscr, cur_row, cur_col);
  return saved;
}

void restore_rect(SavedRect* saved, int top, int left, int bottom, int right) {
  if (saved == nullptr) return;
  // Cells of a screen of another size are stale; the layers draw instead.
  if (stdscr != nullptr && saved->width > 0 && saved->generation == screen_generation() && !held) {
    const int stride = saved->width + 1;
    const int rows = std::min(saved->rows, bottom - top + 1);
    int cur_row, cur_col;
    getyx(stdscr, cur_row, cur_col);
    // Both writes stop at the zero cell that ends a stretch read short.
    for (int i = 0; i < rows; ++i) {
      if (wmove(stdscr, top + i, left) == ERR) continue;
      const size_t at = static_cast<size_t>(i) * stride;
      if (!saved->wide_cells.empty())
        wadd_wchnstr(stdscr, &saved->wide_cells[at], saved->width);
      else if (!saved->cells.empty())
        waddchnstr(stdscr, &saved->cells[at], saved->width);
    }
    wmove(stdscr, cur_row, cur_col);
  }
  delete saved;
}

void set_cursor(int row, int col) {
  if (stdscr != nullptr) wmove(stdscr, row, col);
}

void get_cursor(int* row, int* col) {
  int r = 0, c = 0;
  if (stdscr != nullptr) getyx(stdscr, r, c);
  if (row != nullptr) *row = r;
  if (col != nullptr) *col = c;
}

void get_screen_size(int* rows, int* cols) {
  if (rows != nullptr) *rows = open_rows;
  if (cols != nullptr) *cols = open_cols;
}

int show_cursor(int visible) {
  curs_set(visible ? 1 : 0);
  if (stdscr != nullptr) wrefresh(stdscr);
  return 0;
}

void screen_update() {
  if (stdscr != nullptr && !held) wrefresh(stdscr);
}

void screen_resize(int rows, int cols) {
  if (stdscr == nullptr) return;
  resizeterm(rows, cols);
  // Terminals keep, scroll or drop their old contents on a resize as they
  // please: the next update repaints every cell rather than trust them.
  clearok(curscr, TRUE);
  open_rows = LINES;
  open_cols = COLS;
  next_screen_generation();
}

void screen_hold(const char* notice) {
  if (stdscr == nullptr) return;
  held = false;
  blank_all_rows(COLOR_PAIR(1));
  const int len = fit_bytes(notice, static_cast<int>(std::strlen(notice)), open_cols);
  const int width = text_columns(notice, len);
  put_text_attr(notice, len, open_rows / 2, std::max(0, (open_cols - width) / 2), 0x07);
  curs_set(0);
  wrefresh(stdscr);
  held = true;
}

void screen_release() { held = false; }

bool screen_held() { return held; }

void screen_beep(int frequency, int duration) { beep(); }
