// The orderly end: the screen found at start-up comes back.
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "config/messages.h"
#include "core/app.h"
#include "core/startup.h"
#include "term/screen.h"
#include "term/terminal_rescue.h"
#include "transfer/transfer_queue.h"

namespace {
struct SavedScreen {
  SavedRect* cells = nullptr;
  int rows = 0, cols = 0;
  int cursor_row = 0, cursor_col = 0;
};
SavedScreen saved_screen;
}  // namespace

void save_start_screen() {
  saved_screen.rows = screen_rows;
  saved_screen.cols = screen_cols;
  get_cursor(&saved_screen.cursor_row, &saved_screen.cursor_col);
  saved_screen.cells = save_rect(0, 0, screen_rows - 1, screen_cols - 1);
}

void restore_terminal() {
  if (!screen_is_open()) return;
  if (saved_screen.cells) {
    restore_rect(saved_screen.cells, 0, 0, saved_screen.rows - 1, saved_screen.cols - 1);
    saved_screen.cells = nullptr;
    set_cursor(saved_screen.cursor_row, saved_screen.cursor_col);
    screen_update();
  }
  screen_close();
  screen_buffers_free();
}

[[noreturn]] void program_exit(int status) {
  restore_terminal();
  // No connection of the queue may outlive what it uses.
  transfer_queue().stop_all();
  std::fputs("Normal exit.\n", stderr);
  if (status != 0) std::fputs(msg(M_TARN_USAGE), stderr);
  std::exit(status);
}


namespace {
void on_fatal_signal(int number) {
  rescue_terminal();
  // The action is the default again (SA_RESETHAND): the core is still written.
  raise(number);
}
}  // namespace

void catch_fatal_signals() {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  // The faults, and the signals that end a process from outside (the
  // terminal's own INTR and QUIT are keys while the screen is open): the
  // terminal comes back first, then the process ends by the signal, as
  // its parent expects.
  for (int number : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    sigaction(number, &action, nullptr);
}
