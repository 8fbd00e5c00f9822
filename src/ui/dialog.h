// Modal message boxes with a row of buttons, and the fatal-error box.
#pragma once

// Kind flags: bit 0 warning colours, bit 1 Yes/No instead of OK
// (message_box only). Callers pass 2 question, 3 warning question,
// 4 information, 5 error.
constexpr int MB_WARN = 1;
constexpr int MB_YESNO = 2;
constexpr int MB_INFO = 4;   // information box
constexpr int MB_ERROR = 5;  // error box, in warning colours
constexpr int MB_DEFAULT_NO = 8;  // the second button (No) is chosen at first

constexpr int DIALOG_MAX_BUTTONS = 16;

// Shows text (lines split at '\n') with the newline-separated button labels;
// returns the 1-based chosen button, 0 for ESC.
int dialog_box(int flags, const char* text, const char* buttons);
// printf-style text with OK or Yes/No: 1 for OK or Yes, 0 for No or ESC.
int message_box(int flags, const char* format, ...) __attribute__((format(printf, 2, 3)));
// printf-style text with the caller's labels: 1..n, or 0 for ESC.
int ask_box(int flags, const char* format, const char* buttons, ...)
    __attribute__((format(printf, 2, 4)));
// Error box for an internal error, then the terminal is restored and the
// process ends with status 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Geometry of a dialog box on a screen of rows x cols; exposed for tests.
struct DialogLayout {
  int lines;    // text lines shown
  int width;    // inside width of the frame
  int top, left, bottom, right;
  int button_row;
  int label_count;
  int label_col[DIALOG_MAX_BUTTONS];
  int label_len[DIALOG_MAX_BUTTONS];
};
DialogLayout dialog_layout(const char* text, const char* buttons, int rows, int cols);
