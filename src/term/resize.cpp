/*
 * A SIGWINCH or note_resize() only sets a flag; apply_resize(), run by key reading once
 * resize_pending() is true, clears it, reads the terminal's size, resizes the curses screen and
 * passes the hook the size the screen then reports.
 */
#include "term/resize.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

#include "term/screen.h"

namespace {

ResizeHook resize_hook = nullptr;
volatile std::sig_atomic_t resize_noted = 0;
bool watching = false;

void on_sigwinch(int) { resize_noted = 1; }

bool terminal_size(int* rows, int* cols) {
  winsize ws{};
  for (int fd : {STDOUT_FILENO, STDIN_FILENO})
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      *rows = ws.ws_row;
      *cols = ws.ws_col;
      return true;
    }
  return false;
}

}  // namespace

void set_resize_hook(ResizeHook hook) { resize_hook = hook; }

void watch_resize() {
  if (watching) return;
  watching = true;
  struct sigaction action {};
  action.sa_handler = on_sigwinch;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

void note_resize() { resize_noted = 1; }

bool resize_pending() { return resize_noted != 0; }

void apply_resize() {
  // Cleared first, so a SIGWINCH arriving during the update stays noted for the next key read.
  resize_noted = 0;
  int rows = 0, cols = 0;
  if (!screen_is_open() || !terminal_size(&rows, &cols)) return;
  screen_resize(rows, cols);
  get_screen_size(&rows, &cols);
  if (resize_hook != nullptr) resize_hook(rows, cols);
}
