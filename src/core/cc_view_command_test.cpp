#include <gtest/gtest.h>

#include "core/commands.h"
#include "core/dispatch.h"

TEST(CcViewCommand, ScrollLimits) {
  struct Case {
    CommandCode command;
    int top, count, rows, expect;
  };
  // 100 log lines on a 25-row screen: following the end shows lines 77 to 99.
  const Case cases[] = {
      {CMD_NAV_UP, -1, 100, 25, 76},
      {CMD_NAV_UP, 0, 100, 25, 0},
      {CMD_NAV_DOWN, -1, 100, 25, 78},
      {CMD_NAV_DOWN, 98, 100, 25, 99},
      {CMD_NAV_DOWN, 99, 100, 25, 99},  // the last line at the top is the limit
      {CMD_NAV_PAGE_DOWN, -1, 100, 25, 77},
      {CMD_NAV_PAGE_DOWN, 10, 100, 25, 33},
      {CMD_NAV_PAGE_DOWN, 60, 100, 25, 77},
      {CMD_NAV_PAGE_DOWN, 90, 100, 25, 77},  // below the end view: back to it
      {CMD_NAV_PAGE_UP, -1, 100, 25, 54},
      {CMD_NAV_PAGE_UP, 10, 100, 25, 0},
      {CMD_NAV_HOME, -1, 100, 25, 0},
      {CMD_NAV_END, 5, 100, 25, -1},
      {CMD_NAV_ESCAPE, 5, 100, 25, -1},
      // A log shorter than the screen: the end view starts at line 0.
      {CMD_NAV_UP, -1, 5, 25, 0},
      {CMD_NAV_DOWN, -1, 5, 25, 1},
      {CMD_NAV_PAGE_DOWN, 2, 5, 25, 0},
      {CMD_NAV_DOWN, -1, 0, 25, -1},
      {CMD_QUOTE, 7, 100, 25, 7},  // not a movement
  };
  for (const Case& c : cases)
    EXPECT_EQ(cc_scroll_after(c.command, c.top, c.count, c.rows), c.expect)
        << "command " << c.command << " top " << c.top << " count " << c.count;
}
