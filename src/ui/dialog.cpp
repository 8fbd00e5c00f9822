/*
 * Draws modal boxes of text lines over a row of buttons and returns the number of the button
 * chosen. dialog_layout works out the box from the text and the current screen size; dialog_box
 * saves the screen, draws, keeps its draw as a screen layer so a resize redraws it, lets
 * choose_button read keys until Enter or Esc, then restores the screen. message_box, ask_box and
 * fatal_error format their text first and pass standard or given buttons; fatal_error then ends
 * the program.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "term/key_codes.h"
#include "term/keys.h"
#include "term/layers.h"
#include "term/screen.h"
#include "term/text_width.h"
#include "ui/draw.h"

namespace {
constexpr int TEXT_LIMIT = 8191;
constexpr int FATAL_TEXT_LIMIT = 1023;
constexpr size_t OK_LIMIT = 63;
constexpr size_t YES_NO_LIMIT = 62;

// vsnprintf writes at most limit bytes and returns the length it wanted, or a negative number on
// error, so clamping to 0..limit trims a longer text to what was written and turns an error into
// empty text; a null format also gives empty text.
std::string format_text(int limit, const char* format, va_list ap) {
  std::string text(static_cast<size_t>(limit) + 1, '\0');
  int n = std::vsnprintf(text.data(), text.size(), format ? format : "", ap);
  text.resize(static_cast<size_t>(std::clamp(n, 0, limit)));
  return text;
}

// Buttons travel as one string of labels separated by '\n'.
std::string standard_buttons(int flags) {
  if (flags & MB_YESNO) {
    std::string both = std::string(msg(M_YES)) + "\n" + msg(M_NO);
    return both.substr(0, YES_NO_LIMIT);
  }
  return std::string(msg(M_OK)).substr(0, OK_LIMIT);
}

// Calls fn(index, start, length) for every '\n'-separated piece of text.
template <typename Fn>
void for_each_line(const char* text, Fn fn) {
  // fn returns false to stop early; a text without '\n' is one piece, and a trailing '\n' gives a
  // last empty piece.
  int index = 0;
  const char* start = text;
  for (;;) {
    const char* end = std::strchr(start, '\n');
    int len = end ? static_cast<int>(end - start) : static_cast<int>(std::strlen(start));
    if (!fn(index++, start, len) || !end) return;
    start = end + 1;
  }
}

// Button numbers start at 1, so label i is highlighted when selected is i + 1; only attributes are
// rewritten, not the label text.
void paint_labels(const DialogLayout& layout, int selected, Attribute box) {
  for (int i = 0; i < layout.label_count; ++i)
    put_attr_repeat(i + 1 == selected ? settings.colours.dialog_box_selected : box,
                    layout.label_len[i], layout.button_row, layout.label_col[i]);
}

// layout may be laid out anew (a resize) while the keys are read.
int choose_button(const DialogLayout& layout, int& selection, Attribute box) {
  // Enter returns the current selection and Esc returns 0; Left and Right wrap, so with three
  // labels Left from 1 goes to 3.
  for (;;) {
    paint_labels(layout, selection, box);
    screen_update();
    switch (get_key()) {
      case KC_ENTER: return selection;
      case KC_ESC: return 0;
      case KC_LEFT:
        selection = selection > 1 ? selection - 1 : layout.label_count;
        break;
      case KC_RIGHT:
        selection = selection < layout.label_count ? selection + 1 : 1;
        break;
      default: break;
    }
  }
}
}  // namespace

DialogLayout dialog_layout(const char* text, const char* buttons, int rows, int cols) {
  DialogLayout layout{};
  int total = 1;
  for (const char* p = text; *p; ++p) total += *p == '\n';
  // Text lines are capped at rows - 4, to leave room for the frames, separator and button row, and
  // at least 1 is kept: 30 lines on 24 rows show 20.
  layout.lines = std::max(std::min(total, rows - 4), 1);
  int longest = 0;
  for_each_line(text, [&](int index, const char* line, int len) {
    if (index >= layout.lines) return false;
    longest = std::max(longest, text_columns(line, len));
    return true;
  });
  int buttons_len = text_columns(buttons, static_cast<int>(std::strlen(buttons)));
  // The widest of the longest shown line, the buttons plus 4, and 20, but never more than cols -
  // 2, the room left by the frame.
  layout.width = std::min(std::max({longest, buttons_len + 4, 20}), cols - 2);
  // The box spans lines + 4 rows; 3 lines on 24 rows give top 8, text rows 9 to 11, separator 12,
  // buttons 13, bottom 14.
  layout.top = (rows - layout.lines - 4) / 2;
  layout.bottom = layout.top + layout.lines + 3;
  layout.left = (cols - layout.width - 2) / 2;
  layout.right = layout.left + layout.width + 1;
  layout.button_row = layout.bottom - 1;
  // Labels start roughly centred and sit one column apart; labels past DIALOG_MAX_BUTTONS are
  // neither placed nor counted.
  int col = layout.left + 2 + (layout.width - buttons_len - 2) / 2;
  for_each_line(buttons, [&](int index, const char* label, int len) {
    if (index >= DIALOG_MAX_BUTTONS) return false;
    layout.label_col[index] = col;
    layout.label_len[index] = text_columns(label, len);
    layout.label_count = index + 1;
    col += layout.label_len[index] + 1;
    return true;
  });
  return layout;
}

int dialog_box(int flags, const char* text, const char* buttons) {
  if (!text) text = "";
  if (!buttons) buttons = "";
  Attribute box = (flags & MB_WARN) ? settings.colours.dialog_box_text_warn
                                    : settings.colours.dialog_box_text;
  DialogLayout layout{};
  // MB_DEFAULT_NO preselects the second button.
  int selection = (flags & MB_DEFAULT_NO) ? 2 : 1;
  // Laid out for the screen as it is, also after a resize.
  auto draw = [&] {
    layout = dialog_layout(text, buttons, screen_rows, screen_cols);
    fill_box(layout.top, layout.left, layout.bottom, layout.right, box);
    draw_frame(layout.top, layout.left, layout.bottom, layout.right);
    draw_separator(layout.bottom - 2, layout.left, layout.right);
    for_each_line(text, [&](int index, const char* line, int len) {
      if (index >= layout.lines) return false;
      // fit_bytes cuts each line to the box width.
      put_text_attr(line, fit_bytes(line, len, layout.width), layout.top + 1 + index, layout.left + 1, box);
      return true;
    });
    for_each_line(buttons, [&](int index, const char* label, int len) {
      if (index >= layout.label_count) return false;
      put_text_attr(label, len, layout.button_row, layout.label_col[index], box);
      return true;
    });
    paint_labels(layout, selection, box);
  };
  // The layer is closed at the end of its block, before the saved screen comes back.
  SavedRect* saved = save_whole_screen();
  draw();
  int answer = 0;
  {
    ScreenLayer layer(draw);
    answer = choose_button(layout, selection, box);
  }
  restore_whole_screen(saved);
  return answer;
}

int message_box(int flags, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = format_text(TEXT_LIMIT, format, ap);
  va_end(ap);
  // Only the first button, OK or Yes, gives 1; No, Esc and anything else give 0.
  return dialog_box(flags, text.c_str(), standard_buttons(flags).c_str()) == 1;
}

int ask_box(int flags, const char* format, const char* buttons, ...) {
  va_list ap;
  va_start(ap, buttons);
  std::string text = format_text(TEXT_LIMIT, format, ap);
  va_end(ap);
  return dialog_box(flags, text.c_str(), buttons);
}

[[noreturn]] void fatal_error(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = format_text(FATAL_TEXT_LIMIT, format, ap);
  va_end(ap);
  if (screen_is_open()) {
    forget_loose_drawing();  // the program's state may be too broken to draw
    dialog_box(5, text.c_str(), standard_buttons(5).c_str());
    restore_terminal();
  } else {
    // Without a terminal the box cannot be shown; the text must not be lost.
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  // Exit status 1 follows once the box is answered or the text is printed.
  std::exit(1);
}
