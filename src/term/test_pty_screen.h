// For tests: the screen layer opened on a real curses screen over a
// pseudo-terminal, with the terminal's output drained in the background.
#pragma once
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "term/screen.h"

// Opens a curses SCREEN on the slave side of a 24 x 80 pseudo-terminal and makes it current, then
// allocates and opens the screen layer; the destructor undoes these steps in reverse order and
// closes the descriptors.
class PtyScreen {
 public:
  explicit PtyScreen(const char* terminal_type = "xterm") {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    // A non-blocking master keeps the drain thread's read from hanging, so it can notice stop_.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    out_ = fdopen(slave_, "w");
    in_ = fdopen(dup(slave_), "r");
    // The drain starts before newterm, so curses' start-up output cannot fill the pseudo-terminal
    // buffer and block.
    drain_ = std::thread([this] { drain_output(); });
    screen_ = newterm(terminal_type, out_, in_);
    if (screen_ == nullptr) return;
    // set_term makes this screen's stdscr the one that the static snapshot() and cell_at() read.
    set_term(screen_);
    screen_buffers_alloc();
    screen_open();
  }

  ~PtyScreen() {
    if (screen_ != nullptr) {
      screen_close();
      delscreen(screen_);
      screen_buffers_free();
    }
    // The drain checks stop_ at least every 20 ms, at the end of each poll timeout.
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    if (out_ != nullptr) std::fclose(out_);
    if (in_ != nullptr) std::fclose(in_);
    if (master_ >= 0) close(master_);
  }

  bool ok() const { return screen_ != nullptr; }

  // Bytes as if typed on the keyboard.
  void type(const char* bytes) {
    ssize_t n = write(master_, bytes, std::strlen(bytes));
    (void)n;
  }

  // Every cell of the curses screen, row by row.
  static std::vector<chtype> snapshot() {
    int y, x;
    getyx(stdscr, y, x);
    std::vector<chtype> all;
    // mvwinchnstr stores a terminating zero, hence the extra element.
    std::vector<chtype> row(COLS + 1);
    for (int r = 0; r < LINES; ++r) {
      mvwinchnstr(stdscr, r, 0, row.data(), COLS);
      all.insert(all.end(), row.begin(), row.begin() + COLS);
    }
    // The cursor is put back so that reading cells never disturbs tests of the cursor position.
    wmove(stdscr, y, x);
    return all;
  }

  static chtype cell_at(int row, int col) {
    int y, x;
    getyx(stdscr, y, x);
    chtype c = mvwinch(stdscr, row, col);
    wmove(stdscr, y, x);
    return c;
  }

 private:
  void drain_output() {
    char buf[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      // When a read returns end of file or an error, the thread yields before polling again.
      if (poll(&p, 1, 20) > 0 && read(master_, buf, sizeof buf) <= 0) std::this_thread::yield();
    }
  }

  int master_ = -1, slave_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
  std::thread drain_;
  std::atomic<bool> stop_{false};
};
