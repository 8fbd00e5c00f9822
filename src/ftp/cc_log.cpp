#include "ftp/cc_log.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/debug_log.h"
#include "ftp/session.h"

int cc_count = 0;
int cc_scroll = -1;

namespace {
constexpr int kHeld = CC_LOG_SLOTS - 1;
// Own storage rather than the string pool, so a replaced line's memory is reused.
std::string ring[kHeld];
int oldest = 0;  // slot of line 0
}  // namespace

void cc_log_clear() {
  for (std::string& line : ring) std::string().swap(line);
  oldest = 0;
  cc_count = 0;
}

const char* cc_line(int i) {
  if (i < 0 || i >= cc_count) return "";
  return ring[(oldest + i) % kHeld].c_str();
}

// Passwords never reach the log: "(-)PASS secret" is kept as "(-)PASS *".
void cc_mask_password(char* line) {
  if (strncasecmp(line, "(-)PASS ", 8) == 0) std::strcpy(line + 8, "*");
}

void cc_log(Session& s, const char* format, ...) {
  char line[CC_LINE_MAX + 1];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  cc_mask_password(line);
  if (s.quiet) {
    debug_log("CC (quiet): %s\n", line);
    return;
  }
  if (cc_count < kHeld) {
    ring[(oldest + cc_count++) % kHeld] = line;
  } else {
    ring[oldest] = line;
    oldest = (oldest + 1) % kHeld;
  }
  cc_scroll = -1;
  s.observer->control_log_changed();
}

int cc_first_shown(int count, int scroll, int rows) {
  if (scroll != -1) return scroll;
  return std::max(0, count - (rows - 2));
}
