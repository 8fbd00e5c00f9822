/*
 * Draws frames, dividers, filled rectangles and text clipped at the right edge, all through the
 * screen layer, using frame pieces from the message table. It also saves and restores the whole
 * screen so that modal boxes can put back what they covered: save before drawing, restore after.
 */
#include "ui/draw.h"

#include <cstring>

#include "config/messages.h"
#include "core/app.h"
#include "term/layers.h"
#include "term/text_width.h"

void draw_frame(int top, int left, int bottom, int right) {
  if (top >= bottom || left >= right) return;
  const char* hbar = msg(M_HBAR);
  const char* vbar = msg(M_VBAR);
  // The bars cover only the cells between the corners: for left 29 and right 50 that is 20 cells,
  // the frame's inside width. The corners are drawn last, at the ends.
  put_char_repeat(hbar, right - left - 1, top, left + 1);
  put_char_repeat(hbar, right - left - 1, bottom, left + 1);
  for (int row = top + 1; row < bottom; ++row) {
    put_char_repeat(vbar, 1, row, left);
    put_char_repeat(vbar, 1, row, right);
  }
  put_char_repeat(msg(M_LU), 1, top, left);
  put_char_repeat(msg(M_RU), 1, top, right);
  put_char_repeat(msg(M_LD), 1, bottom, left);
  put_char_repeat(msg(M_RD), 1, bottom, right);
}

void draw_separator(int row, int left, int right) {
  put_char_repeat(msg(M_LT), 1, row, left);
  put_char_repeat(msg(M_HBAR), right - left - 1, row, left + 1);
  put_char_repeat(msg(M_RT), 1, row, right);
}

void fill_box(int top, int left, int bottom, int right, Attribute attr) {
  fill_rect(top, left, bottom, right, Cell{' ', attr});
}

void put_string(const char* text, int row, int col) {
  if (!text || col < 0) return;
  // The screen layer does not clip runs at the right edge.
  const int len = fit_bytes(text, static_cast<int>(std::strlen(text)), screen_cols - col);
  if (len > 0) put_text(text, len, row, col);
}

void clear_screen(Cell cell, int rows, int cols) {
  // fill_rect takes inclusive bounds, so the last row and column are rows - 1 and cols - 1.
  fill_rect(0, 0, rows - 1, cols - 1, cell);
  screen_update();
}

SavedRect* save_whole_screen() {
  clean_under_window();
  return save_rect(0, 0, screen_rows - 1, screen_cols - 1);
}

void restore_whole_screen(SavedRect* saved) {
  restore_rect(saved, 0, 0, screen_rows - 1, screen_cols - 1);
  screen_update();
}
