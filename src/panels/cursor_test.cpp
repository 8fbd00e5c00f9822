#include <gtest/gtest.h>

#include "config/command_ids.h"
#include "panels/panel.h"

namespace {
constexpr int ROWS = 25, PAGE = ROWS - 5;
}

TEST(MoveCursor, Commands) {
  struct Case {
    int command, first, cursor, count;
    int want_first, want_cursor;
  };
  const Case cases[] = {
      {CMD_NAV_HOME, 7, 9, 50, 0, 0},
      {CMD_NAV_UP, 0, 0, 50, 0, 0},
      {CMD_NAV_UP, 5, 9, 50, 5, 8},
      {CMD_NAV_UP, 5, 5, 50, 4, 4},
      {CMD_NAV_PAGE_UP, 10, 25, 50, 5, 5},
      {CMD_NAV_PAGE_UP, 10, 12, 50, 0, 0},
      {CMD_NAV_END, 0, 0, 50, 30, 49},
      {CMD_NAV_END, 0, 0, 10, 0, 9},
      {CMD_NAV_DOWN, 0, 0, 50, 0, 1},
      {CMD_NAV_DOWN, 0, 19, 50, 1, 20},  // the local panel scrolls below offset 19
      {CMD_NAV_DOWN, 0, 18, 50, 0, 19},
      {CMD_NAV_DOWN, 30, 49, 50, 30, 49},
      {CMD_NAV_DOWN, 0, 0, 1, 0, 0},
      {CMD_NAV_PAGE_DOWN, 0, 0, 50, 1, 20},
      {CMD_NAV_PAGE_DOWN, 0, 40, 50, 30, 49},
      {CMD_NAV_PAGE_DOWN, 0, 0, 5, 0, 4},
      {CMD_NAV_END, 3, 1, 0, 3, 1},  // an empty panel changes nothing
      {CMD_NAV_DOWN, 0, 0, 0, 0, 0},
      {CMD_SORT_NAME, 3, 5, 50, 3, 5},
  };
  for (const Case& c : cases) {
    int first = c.first, cursor = c.cursor;
    move_cursor(c.command, first, cursor, c.count, PAGE);
    EXPECT_EQ(first, c.want_first) << c.command << " from " << c.cursor;
    EXPECT_EQ(cursor, c.want_cursor) << c.command << " from " << c.cursor;
  }
}

TEST(ScrollToCursor, KeepsTheCursorWithinReach) {
  struct Case {
    int first, cursor, want;
  };
  // 50 entries, 21 file rows: first 29 shows the last entry on the last row.
  const Case cases[] = {
      {0, 0, 0},   {0, 18, 0},   {0, 19, 1},  {0, 20, 2},  {5, 2, 0},
      {30, 20, 2}, {10, 15, 10}, {0, 49, 29}, {0, 47, 29}, {0, 46, 28}, {40, 45, 29},
  };
  for (const Case& c : cases)
    EXPECT_EQ(first_for_cursor(c.first, c.cursor, ROWS, 50), c.want) << c.first << "," << c.cursor;
  // A screen too small for any reach keeps the cursor on the first row.
  EXPECT_EQ(first_for_cursor(0, 5, 7, 50), 5);
  EXPECT_EQ(first_for_cursor(3, 0, 5, 50), 0);
  // Fewer entries than rows: all of them from the top.
  EXPECT_EQ(first_for_cursor(3, 9, ROWS, 10), 0);
}

// Cursor on the last entry, the screen shrinks and grows back: the page
// fills again instead of keeping the small screen's first row.
TEST(ScrollToCursor, ATallerScreenShowsMoreEntries) {
  const int count = 30, cursor = 29;
  int first = first_for_cursor(0, cursor, 24, count);
  EXPECT_EQ(first, 10);
  first = first_for_cursor(first, cursor, 12, count);
  EXPECT_EQ(first, 22);
  first = first_for_cursor(first, cursor, 24, count);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(filled_first(25, count, 24), 10);
  EXPECT_EQ(filled_first(5, count, 24), 5);
  EXPECT_EQ(filled_first(5, 3, 24), 0);
}

TEST(ScrollToCursor, RemoteDownKeysScrollBelowOffset18) {
  int first = 0, cursor = 0;
  for (int press = 1; press <= 25; press++) {
    move_cursor(CMD_NAV_DOWN, first, cursor, 100, PAGE);
    first = first_for_cursor(first, cursor, ROWS, 100);
    EXPECT_EQ(cursor, press);
    EXPECT_EQ(cursor - first, std::min(press, 18)) << press;
  }
  move_cursor(CMD_NAV_END, first, cursor, 100, PAGE);
  first = first_for_cursor(first, cursor, ROWS, 100);
  EXPECT_EQ(cursor, 99);
  EXPECT_EQ(first, 79);  // the last entry on the last file row, none empty
}
