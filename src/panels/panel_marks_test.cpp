#include "panels/panel_marks.h"

#include <gtest/gtest.h>

#include "ftp/remote_dir_test_util.h"
#include "panels/local_dir.h"

namespace {
LocalDir make_dir() {
  LocalDir d;
  const char* names[] = {"..", "readme.txt", "src", "a.TXT"};
  const int flags[] = {FE_DIR, FE_FILE, FE_DIR | FE_MARKED, FE_FILE | FE_MARKED};
  for (int i = 0; i < 4; i++) d.entries.push_back(entry_of(flags[i], 10 << i, names[i]));
  d.count = 4;
  return d;
}
std::string marks(const LocalDir& d) {
  std::string s;
  for (const FileEntry& e : d.entries) s += (e.flags & FE_MARKED) ? 'x' : '.';
  return s;
}
}  // namespace

TEST(PanelMarks, OpsTouchOnlyWhatTheyShould) {
  struct Case { MarkOp op; const char* pattern; const char* after; };
  const Case cases[] = {
      {MARK_FILES, "*", ".xxx"},   {UNMARK_ALL, "*", "...."},
      {UNMARK_FILES, "*", "..x."}, {MARK_MATCHING, "*.TXT", "..xx"},
      {MARK_MATCHING, "*.txt", ".xxx"}, {UNMARK_MATCHING, "*.TXT", "..x."},
      {INVERT_FILES, "*", ".xx."},
  };
  for (const Case& c : cases) {
    LocalDir d = make_dir();
    mark_entries(d, c.op, c.pattern);
    EXPECT_EQ(marks(d), c.after) << c.op;
  }
}

// The status line's totals are kept between redraws; every marking op must
// make the next redraw see its marks.
TEST(PanelMarks, TotalsFollowEveryOp) {
  struct Case { MarkOp op; int marked; std::int64_t marked_bytes; };
  const Case cases[] = {
      {MARK_FILES, 2, 20 + 80}, {UNMARK_ALL, 0, 0}, {INVERT_FILES, 1, 20},
      {MARK_MATCHING, 2, 100},  {UNMARK_MATCHING, 0, 0},
  };
  for (const Case& c : cases) {
    LocalDir d = make_dir();
    const PanelTotals before = panel_totals(d);
    EXPECT_EQ(before.files, 2);
    EXPECT_EQ(before.bytes, 100);
    EXPECT_EQ(before.marked, 1);
    mark_entries(d, c.op, "*");
    EXPECT_EQ(panel_totals(d).marked, c.marked) << c.op;
    EXPECT_EQ(panel_totals(d).marked_bytes, c.marked_bytes) << c.op;
  }
}

// Sizes from a listing can add up past 64 bits; the totals stop at the
// largest value and an unknown (negative) size adds nothing.
TEST(PanelMarks, TotalsSaturate) {
  LocalDir d;
  for (std::int64_t size : {INT64_MAX, INT64_MAX, std::int64_t{-12345}})
    d.entries.push_back(entry_of(FE_FILE | FE_MARKED, size, "f"));
  d.count = 3;
  const PanelTotals t = panel_totals(d);
  EXPECT_EQ(t.files, 3);
  EXPECT_EQ(t.bytes, INT64_MAX);
  EXPECT_EQ(t.marked_bytes, INT64_MAX);
}
