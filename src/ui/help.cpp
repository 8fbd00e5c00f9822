/*
 * Shows multi-line text in a framed window over the whole screen and scrolls it by key until ESC.
 * show_help splits a message in place at each newline into a nullptr-terminated array of pointers
 * into its own string. That string stays alive while help_window counts and pages through the
 * lines. The whole screen is saved before the first draw and restored after the key loop. The draw
 * lambda is handed to a ScreenLayer for as long as the loop runs.
 */
#include "ui/help.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/debug_log.h"
#include "config/settings.h"
#include "core/app.h"
#include "term/key_codes.h"
#include "term/keys.h"
#include "term/layers.h"
#include "term/text_width.h"
#include "ui/draw.h"

namespace {
constexpr KeyCode SPACE_KEY = ' ';

void draw_page(const char* const* lines, int count, int top) {
  // Text runs from column 4 up to the frame's right bar at column cols - 3, which leaves cols - 7
  // columns.
  int width = screen_cols - 7;
  std::string row_text;
  for (int r = 2; r <= screen_rows - 3; ++r) {
    int index = top + r - 2;
    // Rows past the last line are blanked so no screen underneath shows through.
    row_text = fit_columns(index < count ? lines[index] : "", width);
    put_string(row_text.c_str(), r, 4);
  }
}
}  // namespace

void show_help(MessageId id) {
  std::string text = msg(id);
  debug_log("help: displaying [%s]\n\n", text.c_str());
  // The line count is the number of newlines plus one, so a trailing newline adds an empty last
  // line: "a\nx\n" counts 3.
  int count = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  debug_log("help: %d lines found\n", count);
  std::vector<const char*> lines;
  // The extra slot holds the terminating nullptr. The pointers go into text, which is changed only
  // in place, so they stay valid.
  lines.reserve(static_cast<size_t>(count) + 1);
  lines.push_back(text.data());
  for (char& c : text) {
    if (c != '\n') continue;
    c = '\0';
    lines.push_back(&c + 1);
  }
  lines.push_back(nullptr);
  help_window(lines.data());
}

void help_window(const char* const* lines) {
  int count = 0;
  while (lines[count]) ++count;
  int top = 0;
  // Laid out for the screen as it is, also after a resize.
  auto page = [] { return screen_rows - 3; };
  // page() - 1 is the number of text rows, 2 to rows - 3. With 24 rows and 50 lines the last top
  // is 50 - 20 = 30.
  auto last_top = [&] { return std::max(count - (page() - 1), 0); };
  auto draw = [&] {
    const int rows = screen_rows, cols = screen_cols;
    // After a resize the window may have grown, so top is pulled back to the new last top before
    // drawing.
    top = std::min(top, last_top());
    for (int r = 1; r <= rows - 2; ++r) put_attr_repeat(settings.colours.help, cols - 5, r, 3);
    draw_frame(1, 3, rows - 2, cols - 3);
    put_string(msg(M_HELP_ESC_TO_EXIT), 1, 7);
    draw_page(lines, count, top);
  };
  SavedRect* saved = save_whole_screen();
  draw();
  {
    ScreenLayer layer(draw);
    for (;;) {
      draw_page(lines, count, top);
      screen_update();
      KeyCode key = get_key();
      if (key == KC_ESC) break;
      switch (key) {
        case KC_UP: top = std::max(top - 1, 0); break;
        case KC_DOWN: top = std::min(top + 1, last_top()); break;
        case KC_PGUP: top = std::max(top - page(), 0); break;
        case KC_PGDN:
        case SPACE_KEY: top = std::min(top + page(), last_top()); break;
        case KC_HOME: top = 0; break;
        case KC_END: top = last_top(); break;
        default: break;
      }
    }
  }
  restore_whole_screen(saved);
}
