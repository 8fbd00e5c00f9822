// The program's answer to a new terminal size: every view and window is
// laid out again, or, on a screen too small to draw in, one line asks for
// a larger one and the program waits for it.
#include <cstdio>

#include "config/messages.h"
#include "core/app.h"
#include "core/display.h"
#include "core/startup.h"
#include "panels/panel.h"
#include "panels/refresh.h"
#include "term/layers.h"
#include "term/resize.h"
#include "term/screen.h"
#include "panels/transfer_screen.h"

namespace {

// Below this the panels, dialogs and viewer have no room to work in.
constexpr int MIN_ROWS = 10, MIN_COLS = 40;

// The view of the display mode, under every window.
void draw_view() {
  if (display_mode == DM_TRANSFER)
    redraw_transfer_screen();
  else
    refresh_display(REDRAW_ALL);  // a new size is drawn at once, under any open window
}

void follow_size(int rows, int cols) {
  screen_rows = rows;
  screen_cols = cols;
  if (rows < MIN_ROWS || cols < MIN_COLS) {
    char notice[256];
    std::snprintf(notice, sizeof notice, msg(M_SCREEN_TOO_SMALL), MIN_COLS, MIN_ROWS);
    screen_hold(notice);
    return;
  }
  screen_release();
  fit_panels_to_screen();
  redraw_layers();
}

}  // namespace

void follow_screen_size() {
  set_base_layer(draw_view);
  set_resize_hook(follow_size);
  if (screen_rows < MIN_ROWS || screen_cols < MIN_COLS) follow_size(screen_rows, screen_cols);
}
