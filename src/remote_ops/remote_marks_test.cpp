/*
 * Drives the remote marking code over a hand-built cache in the global site: tree detection, tree
 * marking, the select command and the marking commands run through remote_command. Slots follow
 * the order of the add calls, so slot 1 is /pub, 2 /pub/abc, 3 /pub/abc/sub and 4 /pub/abcdef,
 * with slot 0 the placeholder left by reset. SetUp saves the global site and display mode and
 * TearDown puts them back, so no test sees another's marks.
 */
#include "remote_ops/remote_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/command_ids.h"
#include "core/display.h"
#include "ftp/remote_dir_test_util.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "remote_ops/remote_command.h"

namespace {

struct Row {
  const char* name;
  int flags;
};

// A cache of /pub holding abc (with sub) and abcdef, the current slot /pub.
class RemoteMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_site = site;
    saved_mode = display_mode;
    display_mode = DM_REMOTE;
    site = Session{};
    site.set_up = 1;
    site.cache.reset("not connected");
    // The link is neither FE_FILE nor FE_DIR, so mark_tree and select leave it unmarked; "a/b"
    // holds a slash and is never taken as a subdirectory.
    add("/pub", {{"..", FE_DIR}, {"abc", FE_DIR}, {"abcdef", FE_DIR}, {"readme", FE_FILE}, {"link", FE_LINK}});
    add("/pub/abc", {{"..", FE_DIR}, {"x", FE_FILE}, {"sub", FE_DIR}});
    add("/pub/abc/sub", {{"..", FE_DIR}, {"y", FE_FILE}});
    add("/pub/abcdef", {{"..", FE_DIR}, {"z", FE_FILE}, {"a/b", FE_DIR}});
    site.cache.show(1);
  }
  void TearDown() override {
    site = saved_site;
    display_mode = saved_mode;
  }
  void add(const char* path, std::vector<Row> rows) {
    RemoteDir dir;
    dir.path = path;
    for (const Row& r : rows) {
      dir.entries.push_back(entry_of(r.flags, 100, r.name));
      dir.entries.back().index = dir.count++;
    }
    site.cache.add(dir);
  }
  // The marked names of a slot, "*" after a marked name.
  std::string marks(int slot) {
    std::string out;
    for (const FileEntry& e : site.cache.slot(slot).entries)
      out += std::string(e.name) + (e.flags & FE_MARKED ? "* " : " ");
    return out;
  }

  Session saved_site;
  int saved_mode = 0;
};

}  // namespace

TEST_F(RemoteMarks, TreeIsCached) {
  struct Case {
    const char* tree;
    int expected;
  };
  // /pub/ab is no parent of /pub/abc despite the shared prefix, so no cached directory lies in it
  // and it gives 0; /pub/abcdef is whole because its a/b entry is not a subdirectory.
  const Case cases[] = {
      {"/pub/abc", 1}, {"/pub/abcdef", 1}, {"/pub", 1}, {"/", 1},
      {"/pub/ab", 0},  {"/pub/none", 0},  {"/other", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tree_is_cached(c.tree), c.expected) << c.tree;
  // Without /pub/abc/sub (nor /pub/abcdef after it) the trees holding it
  // are incomplete.
  const DirCache full = site.cache;
  site.cache.reset("not connected");
  // Slots 1 and 2 of the full cache are /pub and /pub/abc, so sub is now missing.
  for (int slot = 1; slot < 3; slot++) site.cache.add(full.slot(slot));
  for (const char* tree : {"/pub/abc", "/pub", "/"}) EXPECT_EQ(tree_is_cached(tree), 0) << tree;
  EXPECT_EQ(tree_is_cached("/pub/abc/sub"), 0);  // not cached at all
}

TEST_F(RemoteMarks, MarkTreeStaysInsideItsDirectory) {
  // Only slots 2 and 3 lie in /pub/abc: /pub's own abc entry stays unmarked, and /pub/abcdef is
  // untouched despite sharing the prefix.
  mark_tree("/pub/abc", 1);
  EXPECT_EQ(marks(1), ".. abc abcdef readme link ");
  EXPECT_EQ(marks(2), ".. x* sub* ");
  EXPECT_EQ(marks(3), ".. y* ");
  EXPECT_EQ(marks(4), ".. z a/b ");
  mark_tree("/", 1);
  EXPECT_EQ(marks(1), ".. abc* abcdef* readme* link ");
  EXPECT_EQ(marks(4), ".. z* a/b* ");
  mark_tree("/pub/abcdef", 0);
  EXPECT_EQ(marks(4), ".. z a/b ");
  EXPECT_EQ(marks(2), ".. x* sub* ");
}

TEST_F(RemoteMarks, SelectMarksAndUnmarksACachedTreeAndMovesDown) {
  RemoteDir& pub = site.cache.slot(1);
  struct Step {
    int cursor_before;
    const char* pub, *abc, *sub, *abcdef;
    int cursor_after;
  };
  // The steps run in order on one cache, each starting from the marks the one before left. On
  // link, the last of five entries, the cursor target min(4 + 1, 5 - 1) keeps it at 4.
  const Step steps[] = {
      // ".." only moves down.
      {0, ".. abc abcdef readme link ", ".. x sub ", ".. y ", ".. z a/b ", 1},
      // An unmarked directory whose tree is cached: marked without a question.
      {1, ".. abc* abcdef readme link ", ".. x* sub* ", ".. y* ", ".. z a/b ", 2},
      // Marked again: the whole tree is unmarked.
      {1, ".. abc abcdef readme link ", ".. x sub ", ".. y ", ".. z a/b ", 2},
      // A file toggles; a link is not marked; the cursor stops at the end.
      {3, ".. abc abcdef readme* link ", ".. x sub ", ".. y ", ".. z a/b ", 4},
      {4, ".. abc abcdef readme* link ", ".. x sub ", ".. y ", ".. z a/b ", 4},
      {3, ".. abc abcdef readme link ", ".. x sub ", ".. y ", ".. z a/b ", 4},
  };
  for (const Step& s : steps) {
    pub.cursor = s.cursor_before;
    EXPECT_EQ(remote_command(CMD_SELECT), 1);
    EXPECT_EQ(marks(1), s.pub) << s.cursor_before;
    EXPECT_EQ(marks(2), s.abc) << s.cursor_before;
    EXPECT_EQ(marks(3), s.sub) << s.cursor_before;
    EXPECT_EQ(marks(4), s.abcdef) << s.cursor_before;
    EXPECT_EQ(pub.cursor, s.cursor_after) << s.cursor_before;
  }
}

TEST_F(RemoteMarks, MarkingCommandsOverOneDirectoryOrTheCache) {
  site.cache.show(2);
  struct Step {
    CommandCode command;
    const char* pub, *abc;
  };
  // /pub/abc is current with the cursor on x at each step. select-all and invert touch its files
  // only; select-alldirs marks the files of every slot, so readme is marked while sub stays
  // unmarked; deselect-all then clears x but leaves readme.
  const Step steps[] = {
      {CMD_SELECT_ALL, ".. abc abcdef readme link ", ".. x* sub "},
      {CMD_INVERT_SELECTION, ".. abc abcdef readme link ", ".. x sub "},
      {CMD_INVERT_SELECTION, ".. abc abcdef readme link ", ".. x* sub "},
      {CMD_SELECT_ALLDIRS, ".. abc abcdef readme* link ", ".. x* sub "},
      {CMD_DESELECT_ALL, ".. abc abcdef readme* link ", ".. x sub "},
      {CMD_SELECT, ".. abc abcdef readme* link ", ".. x* sub "},
  };
  for (const Step& s : steps) {
    site.cache.slot(2).cursor = 1;
    remote_command(s.command);
    EXPECT_EQ(marks(1), s.pub) << s.command;
    EXPECT_EQ(marks(2), s.abc) << s.command;
  }
  // deselect-alldirs also clears marked directories.
  mark_tree("/", 1);
  remote_command(CMD_DESELECT_ALLDIRS);
  for (int slot = 1; slot < site.cache.count(); slot++) EXPECT_EQ(marks(slot).find('*'), std::string::npos);
}

TEST_F(RemoteMarks, NothingBeforeAListingAndNoCursorBelowZero) {
  // Before the first directory only the placeholder exists.
  const DirCache full = site.cache;
  site.cache.reset("not connected");
  FileEntry stray;
  stray.name = "stray";
  stray.flags = FE_FILE;
  site.cache.slot(0).entries.push_back(stray);
  site.cache.slot(0).count = 1;
  for (CommandCode c : {CMD_SELECT, CMD_SELECT_ALL, CMD_INVERT_SELECTION, CMD_SELECT_ALLDIRS})
    EXPECT_EQ(remote_command(c), 1) << c;
  EXPECT_EQ(marks(0), "stray ");

  // An empty directory.
  site.cache = full;
  site.cache.show(1);
  site.cache.slot(1).entries.clear();
  site.cache.slot(1).count = 0;
  // With no entries the cursor target is min(0 + 1, 0 - 1) = -1, which the lower bound of 0 lifts
  // back to 0.
  remote_command(CMD_SELECT);
  EXPECT_EQ(site.cache.slot(1).cursor, 0);
}
