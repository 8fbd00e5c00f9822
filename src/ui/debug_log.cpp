/*
 * Writes printf-style text only while a debug file is open and the debug setting is on, flushing
 * after every call.
 */
#include "ui/debug_log.h"

#include <cstdarg>
#include <cstdio>

#include "config/settings.h"
#include "core/app.h"

void debug_log(const char* format, ...) {
  if (!debug_file || !settings.debug) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(debug_file, format, ap);
  va_end(ap);
  std::fflush(debug_file);
}
