// PC-style character-cell screen on top of the curses standard screen.
// Rows and columns count from 0 at the top left; row comes first.
#pragma once
#include <cstdint>

using Attribute = std::uint8_t;

struct Cell {
  unsigned char ch;
  Attribute attr;
};

struct SavedRect;  // cells of a rectangle, owned until restore_rect()

void screen_buffers_alloc();
void screen_buffers_free();
void screen_open();
void screen_close();
bool screen_is_open();

void put_char_repeat(const char* text, int count, int row, int col);
void put_attr_repeat(Attribute attr, int count, int row, int col);
void put_cell_repeat(Cell cell, int count, int row, int col);
void put_text(const char* text, int len, int row, int col);
void put_text_attr(const char* text, int len, int row, int col, Attribute attr);
void fill_rect(int top, int left, int bottom, int right, Cell cell);
SavedRect* save_rect(int top, int left, int bottom, int right);
void restore_rect(SavedRect* saved, int top, int left, int bottom, int right);

void set_cursor(int row, int col);
void get_cursor(int* row, int* col);
void get_screen_size(int* rows, int* cols);
int show_cursor(int visible);
void screen_update();
// The curses screen takes the terminal's new size; the cells are to be
// drawn again (saved rectangles of the old size are not put back).
void screen_resize(int rows, int cols);
// A screen too small to draw in: notice alone, centred; every drawing call
// and update changes nothing until screen_release().
void screen_hold(const char* notice);
void screen_release();
bool screen_held();
void screen_beep(int frequency, int duration);
