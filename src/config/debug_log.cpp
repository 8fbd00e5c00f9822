#include "config/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "config/settings.h"
#include "util/text.h"

std::FILE* debug_file = nullptr;

void debug_log(const char* format, ...) {
  if (!debug_file || !settings.debug) return;
  va_list ap;
  va_start(ap, format);
  const std::string line = formatted(format, ap);
  va_end(ap);
  // Names from a server may hold ESC and the like: never raw into the file.
  const std::string shown = printable(line, true);
  std::fwrite(shown.data(), 1, shown.size(), debug_file);
  std::fflush(debug_file);
}
