/*
 * Keeps the control-connection log as a ring of strings owned by the main thread, read from the
 * slot of its oldest line. Lines logged on other threads wait in a bounded, locked queue until
 * cc_log_take_pending moves them into the ring in order. cc_log builds each line behind its
 * session's tag and masks any password. A quiet session's line goes only to the debug log; any
 * other line is stored and its session's observer is told.
 */
#include "ftp/cc_log.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "config/debug_log.h"
#include "ftp/session.h"

int cc_count = 0;
int cc_scroll = -1;

namespace {
constexpr int kHeld = CC_LOG_SLOTS - 1;
// Own storage rather than the string pool, so a replaced line's memory is reused.
std::string ring[kHeld];
int oldest = 0;  // slot of line 0

// Static initialisation runs on the main thread: the ring's owner.
const std::thread::id ring_owner = std::this_thread::get_id();
std::mutex pending_lock;
std::deque<std::string> pending;  // lines of other threads, oldest first

void append(const char* line) {
  if (cc_count < kHeld) {
    // Example with three slots: after lines a, b and c, a new line d overwrites slot 0 and oldest
    // becomes 1, so cc_line(0) is b.
    ring[(oldest + cc_count++) % kHeld] = line;
  } else {
    ring[oldest] = line;
    oldest = (oldest + 1) % kHeld;
  }
  // Each new line makes the view follow the end again.
  cc_scroll = -1;
}

void append_pending(const char* line) {
  const std::lock_guard<std::mutex> hold(pending_lock);
  if (pending.size() >= static_cast<std::size_t>(kHeld)) pending.pop_front();
  pending.emplace_back(line);
}
}  // namespace

void cc_log_clear() {
  // Swapping with an empty string frees each line's memory, which clear() would keep.
  for (std::string& line : ring) std::string().swap(line);
  oldest = 0;
  cc_count = 0;
  const std::lock_guard<std::mutex> hold(pending_lock);
  pending.clear();
}

const char* cc_line(int i) {
  if (i < 0 || i >= cc_count) return "";
  return ring[(oldest + i) % kHeld].c_str();
}

// Passwords never reach the log: "(-)PASS secret" is kept as "(-)PASS *".
void cc_mask_password(char* line) {
  // Everything after the eighth character is replaced by one asterisk.
  if (strncasecmp(line, "(-)PASS ", 8) == 0) std::strcpy(line + 8, "*");
}

void cc_log(Session& s, const char* format, ...) {
  char line[CC_LINE_MAX + 1];
  int tag_length = 0;
  if (s.tag >= QUEUE_TAG_BASE)
    tag_length = std::snprintf(line, sizeof line, "[Q%d] ", s.tag - QUEUE_TAG_BASE + 1);
  else if (s.tag > 0)
    tag_length = std::snprintf(line, sizeof line, "[%d] ", s.tag);
  char* text = line + tag_length;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof line - static_cast<std::size_t>(tag_length), format, ap);
  va_end(ap);
  cc_mask_password(text);
  if (s.quiet) {
    debug_log("CC (quiet): %s\n", line);
    return;
  }
  if (std::this_thread::get_id() == ring_owner)
    append(line);
  else
    append_pending(line);
  s.observer->control_log_changed();
}

int cc_log_take_pending() {
  std::deque<std::string> taken;
  {
    const std::lock_guard<std::mutex> hold(pending_lock);
    // Swapping under the lock lets the ring be filled without holding it.
    taken.swap(pending);
  }
  for (const std::string& line : taken) append(line.c_str());
  return static_cast<int>(taken.size());
}

int cc_first_shown(int count, int scroll, int rows) {
  if (scroll != -1) return scroll;
  return std::max(0, count - (rows - 2));
}
