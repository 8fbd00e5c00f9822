// Saved bytes and modes for the way out of a fatal signal, where curses
// itself may be what broke and only async-signal-safe calls may be made.
#include "term/terminal_rescue.h"

#include <curses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace {
termios start_modes{};
bool have_modes = false;
// Leave the full screen, reset colours, show the cursor, end the line.
char leave_bytes[256];
size_t leave_length = 0;

void keep_sequence(const char* capability) {
  const char* text = tigetstr(const_cast<char*>(capability));
  if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return;
  const size_t length = std::strlen(text);
  if (leave_length + length >= sizeof leave_bytes) return;
  std::memcpy(leave_bytes + leave_length, text, length);
  leave_length += length;
}
}  // namespace

void remember_terminal() {
  // curses keeps the modes it found in its shell mode; reading them back
  // gives the terminal's own, not the raw ones set for the screen.
  def_prog_mode();
  reset_shell_mode();
  have_modes = tcgetattr(STDIN_FILENO, &start_modes) == 0;
  reset_prog_mode();
  leave_length = 0;
  keep_sequence("sgr0");
  keep_sequence("rmcup");
  keep_sequence("cnorm");
}

void rescue_terminal() {
  if (have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &start_modes);
  if (leave_length > 0) {
    ssize_t ignored = write(STDOUT_FILENO, leave_bytes, leave_length);
    ignored = write(STDOUT_FILENO, "\r\n", 2);
    (void)ignored;
  }
}
