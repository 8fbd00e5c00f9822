#include "ftp/engine_observer.h"

#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "ftp/session.h"
#include "term/key_codes.h"
#include "term/keys.h"
#include "util/text.h"

EngineObserver silent_observer;


StopRequest stop_from_key(int key, int display_kind) {
  if (display_kind == DISPLAY_SCREEN && (key == 'Q' || key == 'q')) return STOP_HALT;
  if (display_kind == DISPLAY_SCREEN && (key == 'S' || key == 's')) return STOP_SKIP;
  if (display_kind == DISPLAY_POPUP && key == KC_ESC) return STOP_HALT;
  return STOP_NONE;
}

// Nobody to press a key: the pause is whole.
StopRequest EngineObserver::wait_for_key(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return STOP_NONE;
}

// Behind a popup only Esc means something now; any other key is the
// user's next command, kept for after the wait unless Esc gives it up.
StopRequest KeyboardObserver::stop_requested(int display_kind) {
  const KeyCode key = poll_key();
  const StopRequest asked = stop_from_key(key, display_kind);
  if (asked == STOP_NONE && display_kind == DISPLAY_POPUP) keep_typed_ahead(key);
  if (asked == STOP_HALT) forget_typed_ahead();
  return asked;
}

StopRequest KeyboardObserver::wait_for_key(int milliseconds) {
  if (read_key(milliseconds) != KC_ESC) return STOP_NONE;
  forget_typed_ahead();
  return STOP_HALT;
}

void report_status(Session& s, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = formatted(format, ap);
  va_end(ap);
  s.observer->status(text.c_str());
}

void report_process_status(Session& s, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = formatted(format, ap);
  va_end(ap);
  s.observer->process_status(text.c_str());
}

void report_notice(Session& s, NoticeKind kind, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = formatted(format, ap);
  va_end(ap);
  s.observer->notice(kind, text.c_str());
}

void engine_fatal(Session& s, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = formatted(format, ap);
  va_end(ap);
  s.observer->fatal(text.c_str());
  // Nobody showed it: the text must not be lost.
  std::fprintf(stderr, "%s\n", text.c_str());
  std::exit(1);
}
