// Keyboard input: raw bytes from the curses screen, escape sequences gathered
// into one value and translated into PC-style key codes.
#include "term/keys.h"

#include <curses.h>

#include <cstdint>

#include "term/key_codes.h"
#include "term/key_decoder.h"
#include "term/screen.h"

namespace {

KeySource key_source = nullptr;

struct CursesBytes final : ByteSource {
  int read_byte(int wait) override {
    // Reading from a closed screen would silently switch curses back on.
    if (stdscr == nullptr || !screen_is_open()) return -1;
    wtimeout(stdscr, wait);
    int c = wgetch(stdscr);
    return c >= 0 && c <= 255 ? c : -1;
  }
  void unread_byte(int byte) override { ungetch(byte); }
};

}  // namespace

KeyCode decode_key(ByteSource& in, int delay) {
  int c = in.read_byte(delay);
  if (c < 0) return 0;
  if (c == '`') return KC_ESC;  // the back-quote key doubles as ESC
  if (c != KC_ESC) return translate_sequence(static_cast<std::uint64_t>(c));

  std::uint64_t value = KC_ESC;
  int wait = ESC_WAIT_MS;
  for (int k = 1; k <= MAX_SEQUENCE_TAIL; ++k) {
    c = in.read_byte(wait);
    if (c < 0) break;
    if (c == KC_ESC && k != 1) {  // a new sequence has begun
      in.unread_byte(c);
      break;
    }
    value |= static_cast<std::uint64_t>(c) << (8 * k);
    wait = 0;  // the rest of a sequence arrives together
  }
  return translate_sequence(value);
}

void set_key_source(KeySource source) { key_source = source; }

KeyCode read_key(int delay) {
  if (key_source != nullptr) return key_source(delay);
  CursesBytes terminal;
  return decode_key(terminal, delay);
}

KeyCode get_key() { return read_key(-1); }

KeyCode poll_key() { return read_key(0); }
