// The screen layer's drawing of UTF-8 text, by characters, on the
// wide-character curses screen. Used by term/screen.cpp only.
#pragma once
#include <curses.h>

void wide_buffers_alloc(int cells);
void wide_buffers_free();
// Draws the characters of the first len bytes of text from (row, col), in
// at most limit columns and never past the right edge: attributes bits, or
// with keep those of the cells drawn over. Controls become blanks, broken
// sequences the replacement character, combining characters join the
// character before them; a wide character that does not fit is a blank.
void draw_wide_text(const char* text, int len, int limit, int row, int col, bool keep, chtype bits);
// Gives count columns from (row, col) the attribute bits; the characters,
// wide ones whole, stay.
void recolour_wide(int count, int row, int col, chtype bits);
