// Frame, fill and text helpers the dialogs, the viewer and the help window
// draw with. All output goes through the screen layer.
#pragma once
#include "term/screen.h"

// Frame lines only; the cells keep their attributes. Nothing for a
// rectangle without inside (top >= bottom or left >= right).
void draw_frame(int top, int left, int bottom, int right);
// A frame's inner divider on row: tee pieces at left and right, bar between.
void draw_separator(int row, int left, int right);
// Spaces of attr over the inclusive rectangle.
void fill_box(int top, int left, int bottom, int right, Attribute attr);
// Writes text keeping the cells' attributes, cut at the right screen edge.
void put_string(const char* text, int row, int col);
// The whole screen in one cell, shown at once.
void clear_screen(Cell cell, int rows, int cols);

// Saves every cell of the screen; hand the result to restore_whole_screen().
SavedRect* save_whole_screen();
// Puts the saved screen back and updates the terminal.
void restore_whole_screen(SavedRect* saved);
