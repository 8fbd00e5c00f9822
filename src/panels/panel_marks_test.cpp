#include "panels/panel_marks.h"

#include <gtest/gtest.h>

#include "panels/local_dir.h"

namespace {
LocalDir make_dir() {
  LocalDir d;
  const char* names[] = {"..", "readme.txt", "src", "a.TXT"};
  const int flags[] = {FE_DIR, FE_FILE, FE_DIR | FE_MARKED, FE_FILE | FE_MARKED};
  for (int i = 0; i < 4; i++) {
    FileEntry e;
    e.name = names[i];
    e.flags = flags[i];
    d.entries.push_back(e);
  }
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
