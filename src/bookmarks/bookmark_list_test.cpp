/*
 * Table tests for the movement keys and for the fix-ups after a removal or a jump. Each case gives
 * a starting ListPos, a count and the expected ListPos.
 */
#include "bookmarks/bookmark_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "term/key_codes.h"

TEST(BookmarkListTest, MovementTable) {
  struct Case {
    KeyCode key;
    int n, p;
    ListPos from, to;
  };
  // Most cases use 10 items and a page of 4. PgDn from cursor 3, top 0 moves the cursor by 3 to 6
  // and the top to 6-4+1 = 3.
  const std::vector<Case> cases = {
      {KC_UP, 10, 4, {0, 0}, {0, 0}},
      {KC_UP, 10, 4, {5, 5}, {4, 4}},
      {KC_UP, 10, 4, {5, 2}, {4, 2}},
      {KC_DOWN, 10, 4, {2, 0}, {3, 0}},
      {KC_DOWN, 10, 4, {3, 0}, {4, 1}},
      {KC_DOWN, 10, 4, {9, 6}, {9, 6}},
      {KC_DOWN, 10, 4, {8, 0}, {9, 1}},  // the top follows one row at a time
      {KC_PGUP, 10, 4, {8, 6}, {5, 5}},
      {KC_PGUP, 10, 4, {2, 0}, {0, 0}},
      {KC_PGDN, 10, 4, {0, 0}, {3, 0}},
      {KC_PGDN, 10, 4, {3, 0}, {6, 3}},
      {KC_PGDN, 10, 4, {8, 5}, {9, 6}},
      {KC_HOME, 10, 4, {7, 5}, {0, 0}},
      {KC_END, 10, 4, {0, 0}, {9, 6}},
      {KC_END, 3, 4, {0, 0}, {2, 0}},
      {KC_DOWN, 0, 4, {0, 0}, {0, 0}},   // an empty folder: nothing moves
      {KC_END, 0, 4, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    ListPos pos = c.from;
    EXPECT_EQ(move_in_list(c.key, pos, c.n, c.p), 1) << c.key;
    EXPECT_EQ(pos.cursor, c.to.cursor) << c.key << " from " << c.from.cursor;
    EXPECT_EQ(pos.top, c.to.top) << c.key << " from " << c.from.cursor;
  }
  ListPos pos{3, 1};
  // 'u' is no movement key: the result is 0 and the position is untouched.
  EXPECT_EQ(move_in_list('u', pos, 10, 4), 0);
  EXPECT_EQ(pos.cursor, 3);
}

TEST(BookmarkListTest, CursorAfterRemovalAndAfterAJump) {
  struct Case {
    ListPos from;
    int n;
    ListPos to;
  };
  // Here n is the count after removal: cursor 5 in a list now holding 5 moves to 4, and the top
  // follows it down to 4.
  for (const Case& c : std::vector<Case>{{{4, 2}, 4, {3, 2}},  // was the last: the new last
                                         {{1, 0}, 4, {1, 0}},
                                         {{0, 0}, 0, {0, 0}},  // the only one
                                         {{5, 5}, 5, {4, 4}}}) {
    ListPos pos = c.from;
    after_removal(pos, c.n);
    EXPECT_EQ(pos.cursor, c.to.cursor);
    EXPECT_EQ(pos.top, c.to.top);
  }
  // Here n is the page size: cursor 1 above top 5 pulls the top up to 1, while cursor 5 already on
  // rows 3 to 6 leaves the top at 3.
  for (const Case& c : std::vector<Case>{{{9, 0}, 4, {9, 6}}, {{1, 5}, 4, {1, 1}},
                                         {{5, 3}, 4, {5, 3}}}) {
    ListPos pos = c.from;
    keep_visible(pos, c.n);
    EXPECT_EQ(pos.top, c.to.top) << c.from.cursor;
  }
}
