// The control-connection log: the whole dialogue with the server, with the
// program's own progress notes, shown by the control-connection view.
#pragma once

constexpr int CC_LOG_SLOTS = 16384;  // at most CC_LOG_SLOTS - 1 lines are held
constexpr int CC_LINE_MAX = 1023;

extern const char* cc_lines[CC_LOG_SLOTS];
extern int cc_count;
extern int cc_scroll;  // -1 follows the end, else the first line shown

void cc_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void draw_cc_view();

// Pure helpers, exposed for tests.
void cc_mask_password(char* line);
int cc_first_shown(int count, int scroll, int rows);
