// Keyboard input: raw bytes from the curses screen, escape sequences gathered
// into one value and translated into PC-style key codes. A terminal resize
// is applied between two keys.
#include "term/keys.h"

#include <curses.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>

#include "term/key_codes.h"
#include "term/key_decoder.h"
#include "term/job_control.h"
#include "term/resize.h"
#include "term/screen.h"
#include "util/clock.h"

namespace {

KeySource key_source = nullptr;
IdleTask idle_task = nullptr;
// Keys typed while the screen is too small to draw in; they wait for it.
std::deque<KeyCode> held_keys;

// How often a wait for a key looks for a resize.
constexpr int RESIZE_SLICE_MS = 100;

struct CursesBytes final : ByteSource {
  // Only the wait for a key's first byte gives way to a resize: the bytes
  // of a sequence already begun are read whole.
  bool first = true;
  bool resized = false;

  int read_byte(int wait) override {
    // Reading from a closed screen would silently switch curses back on.
    if (stdscr == nullptr || !screen_is_open()) return -1;
    const bool watch = first;
    first = false;
    const long long deadline = monotonic_ms() + wait;
    for (;;) {
      if (watch && (resize_pending() || resume_pending())) {
        resized = true;
        return -1;
      }
      const int left = wait <= 0 ? wait : static_cast<int>(std::max(0LL, deadline - monotonic_ms()));
      wtimeout(stdscr, watch && (left < 0 || left > RESIZE_SLICE_MS) ? RESIZE_SLICE_MS : left);
      const int c = wgetch(stdscr);
      if (c >= 0 && c <= 255) return c;
      // KEY_RESIZE: curses noticed the resize too; ours applies it.
      if (wait == 0 || (wait > 0 && monotonic_ms() >= deadline)) return -1;
    }
  }
  void unread_byte(int byte) override { ungetch(byte); }
};

// One key from the terminal, or 0; *resized when a resize came first.
KeyCode terminal_key(int delay, bool* resized) {
  CursesBytes terminal;
  const KeyCode key = decode_key(terminal, delay);
  *resized = terminal.resized;
  return key;
}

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
  const long long deadline = monotonic_ms() + delay;
  for (;;) {
    if (!screen_held() && !held_keys.empty()) {
      const KeyCode key = held_keys.front();
      held_keys.pop_front();
      return key;
    }
    if (resume_pending()) apply_resume();
    if (resize_pending()) {
      apply_resize();
      continue;  // keys held back may be free to go now
    }
    const int left = delay <= 0 ? delay : static_cast<int>(std::max(0LL, deadline - monotonic_ms()));
    bool resized = false;
    const KeyCode key = terminal_key(left, &resized);
    if (resized) continue;
    if (key != 0 && key == suspend_key()) {
      suspend_program();
      continue;
    }
    if (!screen_held()) return key;
    if (key != 0) held_keys.push_back(key);
    if (delay == 0 || (delay > 0 && monotonic_ms() >= deadline)) return 0;
  }
}

KeyCode get_key() { return read_key(-1); }

KeyCode poll_key() { return read_key(0); }

void set_idle_task(IdleTask task) { idle_task = task; }

namespace {
bool wake_asked = false;
struct TypedKey {
  KeyCode key;
  long long when;  // monotonic_ms()
};
std::deque<TypedKey> typed_ahead;

// The oldest key typed ahead that is recent enough, or 0.
KeyCode take_typed_ahead() {
  const long long now = monotonic_ms();
  while (!typed_ahead.empty()) {
    const TypedKey typed = typed_ahead.front();
    typed_ahead.pop_front();
    if (now - typed.when <= TYPED_AHEAD_MS) return typed.key;
  }
  return 0;
}
}  // namespace

void wake_idle_wait() { wake_asked = true; }

void keep_typed_ahead(KeyCode key) {
  if (key > 0 && typed_ahead.size() < static_cast<std::size_t>(TYPED_AHEAD_MAX))
    typed_ahead.push_back(TypedKey{key, monotonic_ms()});
}

void forget_typed_ahead() { typed_ahead.clear(); }

KeyCode get_idle_key() {
  if (const KeyCode key = take_typed_ahead(); key != 0) return key;
  for (;;) {
    const int wait = idle_task != nullptr ? idle_task() : -1;
    if (wake_asked) {
      wake_asked = false;
      return 0;
    }
    const KeyCode key = read_key(wait);
    if (key != 0 || wait < 0) return key;
  }
}
