// The control-connection log: the whole dialogue with the server, with the
// program's own progress notes, shown by the control-connection view.
#pragma once

struct Session;

constexpr int CC_LOG_SLOTS = 16384;  // at most CC_LOG_SLOTS - 1 lines are held
constexpr int CC_LINE_MAX = 1023;

// The log is a ring: once it holds CC_LOG_SLOTS - 1 lines, each new line
// replaces the oldest, so the latest session is always there to read.
extern int cc_count;  // lines held
// Line i of those held, 0 the oldest; "" outside 0 to cc_count - 1.
const char* cc_line(int i);
extern int cc_scroll;  // -1 follows the end, else the first line shown

// A line of s, tagged "[n] " when s is a batch's extra session (s.tag n).
// Safe from any thread: the ring belongs to the main thread, which reads
// it; a line from another thread waits (at most CC_LOG_SLOTS - 1 of them,
// the oldest dropped first) until the main thread calls cc_log_take_pending.
void cc_log(Session& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
// On the main thread: the lines other threads logged go into the ring, in
// their order. Returns how many.
int cc_log_take_pending();

// Pure helpers, exposed for tests.
void cc_mask_password(char* line);
int cc_first_shown(int count, int scroll, int rows);
// Empties the log, so that tests after one that filled it can count lines.
void cc_log_clear();
