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

StopRequest KeyboardObserver::stop_requested(int display_kind) {
  return stop_from_key(poll_key(), display_kind);
}

StopRequest KeyboardObserver::wait_for_key(int milliseconds) {
  return read_key(milliseconds) == KC_ESC ? STOP_HALT : STOP_NONE;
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
