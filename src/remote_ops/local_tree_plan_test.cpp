/*
 * Tests plan_local_tree on real trees built in a scratch directory. Each case lists entries to
 * make under base, the marked names, and the one-line summary expected of the plan. A directory
 * beside base holds a file, so following a link that leads out of base would show up in the plan.
 * summary also checks the plan's indexes: each directory's path is its parent's path plus one
 * component, and each file's dir_path matches dirs[dir].
 */
#include "remote_ops/local_tree_plan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "transfer/dircache.h"
#include "util/scratch_dir_test_util.h"

namespace {

class LocalTreePlanTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    base_ = dir_ + "/base";
    ASSERT_EQ(0, mkdir(base_.c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir_ + "/outside").c_str(), 0755));
    ASSERT_EQ(0, write_file(dir_ + "/outside/secret", "secret"));
  }

  static int write_file(const std::string& path, const std::string& data) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return -1;
    std::fputs(data.c_str(), f);
    return std::fclose(f);
  }

  // One entry under base: "d path" a directory, "f path" a file whose
  // text is path, "l path>target" a symbolic link, "p path" a FIFO.
  void make(const std::string& entry) {
    // For "l a/in>x", rest is "a/in>x", the path is base/a/in and the link target is x, the part
    // after '>'. Other kinds hold no '>', so find gives npos and the whole of rest is the path.
    const std::string rest = entry.substr(2);
    const std::string path = base_ + "/" + rest.substr(0, rest.find('>'));
    switch (entry[0]) {
      case 'd': ASSERT_EQ(0, mkdir(path.c_str(), 0755)) << entry; break;
      // A file's text is its relative path, so "f top" holds 3 bytes, which the size test counts
      // on.
      case 'f': ASSERT_EQ(0, write_file(path, rest)) << entry; break;
      case 'l': ASSERT_EQ(0, symlink(rest.substr(rest.find('>') + 1).c_str(), path.c_str())) << entry; break;
      case 'p': ASSERT_EQ(0, mkfifo(path.c_str(), 0644)) << entry; break;
      default: FAIL() << entry;
    }
  }

  std::string base_;
};

const char* skip_name(LocalSkip why) {
  // Indexed by the LocalSkip value, so these names must stay in the enum's order, LINK first and
  // TOO_MANY last.
  static const char* const names[] = {"link", "special", "name", "unreadable", "too deep", "too many"};
  return names[static_cast<int>(why)];
}

// "dirs: a a/b | files: a/x | skipped: a/l (link)", and every index the
// plan holds checked against the paths.
std::string summary(const LocalTreePlan& plan) {
  std::string dirs, files, skipped;
  for (const LocalTreeDir& d : plan.dirs) {
    dirs += " " + d.path;
    // A top-level directory has parent -1, so its prefix is empty and its path must be a single
    // component with no '/'.
    const std::string parent = d.parent < 0 ? "" : plan.dirs[static_cast<std::size_t>(d.parent)].path + "/";
    EXPECT_EQ(d.path.rfind(parent, 0), 0u) << d.path;
    EXPECT_EQ(d.path.find('/', parent.size()), std::string::npos) << d.path;
  }
  for (const LocalTreeFile& f : plan.files) {
    files += " " + (f.dir_path.empty() ? f.name : f.dir_path + "/" + f.name);
    EXPECT_EQ(f.dir_path, f.dir < 0 ? "" : plan.dirs[static_cast<std::size_t>(f.dir)].path);
  }
  for (const LocalTreeSkip& s : plan.skipped) skipped += " " + s.path + " (" + skip_name(s.why) + ")";
  return "dirs:" + dirs + " | files:" + files + " | skipped:" + skipped;
}

TEST_F(LocalTreePlanTest, WalksMarkedTreesWithoutFollowingLinks) {
  struct Case {
    const char* what;
    std::vector<std::string> tree;
    std::vector<std::string> marked;
    std::string expect;
  };
  // In the second case top.txt comes before a/x because files marked in base are taken before any
  // marked directory is entered; other.txt is not marked, so it is left out.
  const Case cases[] = {
      {"nested and empty directories, files of a directory before its subdirectories",
       {"d a", "f a/x", "d a/b", "f a/b/y", "d a/b/c", "f a/b/c/z", "d a/empty"},
       {"a"},
       "dirs: a a/b a/b/c a/empty | files: a/x a/b/y a/b/c/z | skipped:"},
      {"the marked files beside the trees go first",
       {"d a", "f a/x", "f top.txt", "f other.txt"},
       {"a", "top.txt"},
       "dirs: a | files: top.txt a/x | skipped:"},
      {"a link inside, one leading out, one to a directory outside: none followed",
       {"d a", "f a/x", "l a/in>x", "l a/out>../../outside/secret", "l a/updir>../../outside"},
       {"a"},
       "dirs: a | files: a/x | skipped: a/in (link) a/out (link) a/updir (link)"},
      {"a marked link to a directory",
       {"d real", "f real/x", "l alias>real"},
       {"alias"},
       "dirs: | files: | skipped: alias (link)"},
      {"a FIFO is never opened",
       {"d a", "p a/fifo", "f a/x"},
       {"a", },
       "dirs: a | files: a/x | skipped: a/fifo (special)"},
      {"line breaks in a file's and a directory's name: the directory is not entered",
       {"d a", "f a/bad\nname", "d a/bad\rdir", "f a/bad\rdir/z", "f a/ok"},
       {"a"},
       "dirs: a | files: a/ok | skipped: a/bad\nname (name) a/bad\rdir (name)"},
      {"a marked name that has gone",
       {"d a"},
       {"gone", "a"},
       "dirs: a | files: | skipped: gone (unreadable)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // base is removed and made again before each case, so no entry from one case reaches the next.
    ASSERT_EQ(0, std::system(("rm -rf '" + base_ + "' && mkdir '" + base_ + "'").c_str()));
    for (const std::string& entry : c.tree) make(entry);
    EXPECT_EQ(summary(plan_local_tree(base_, c.marked)), c.expect);
  }
}

TEST_F(LocalTreePlanTest, FilesCarryTheirSizeTimeAndMarkedEntry) {
  for (const char* entry : {"d a", "f a/x", "f top"}) make(entry);
  // The fixed size and mtime let the plan's size and time be compared exactly.
  ASSERT_EQ(0, truncate((base_ + "/a/x").c_str(), 5000));
  const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, (base_ + "/a/x").c_str(), times, 0));
  const LocalTreePlan plan = plan_local_tree(base_, {"top", "a"});
  ASSERT_EQ(plan.files.size(), 2u);
  // top is marked index 0 and is planned first, as a file beside the trees. a/x lies inside the
  // second marked name, so its top is 1.
  EXPECT_EQ(plan.files[0].top, 0);
  EXPECT_EQ(plan.files[1].top, 1);
  EXPECT_EQ(plan.files[1].size, 5000);
  EXPECT_EQ(plan.files[1].time, 1700000000);
  EXPECT_EQ(plan.bytes, 5000u + 3u);  // "top" holds its path
  EXPECT_EQ(plan.dirs[0].top, 1);
}

TEST_F(LocalTreePlanTest, AWalkStopsAtTheDepthLimit) {
  std::string path = "d0";
  make("d " + path);
  // d0 is entered at depth 1 and each d<k> at depth k + 1. The last directory therefore sits at
  // depth WALK_DEPTH_MAX + 1 and is skipped as TOO_DEEP. That leaves WALK_DEPTH_MAX directories in
  // the plan, and the deepest file is never seen.
  for (int level = 1; level <= WALK_DEPTH_MAX; level++) {
    path += "/d" + std::to_string(level);
    make("d " + path);
  }
  make("f " + path + "/deepest");
  const LocalTreePlan plan = plan_local_tree(base_, {"d0"});
  EXPECT_EQ(plan.dirs.size(), static_cast<std::size_t>(WALK_DEPTH_MAX));
  EXPECT_TRUE(plan.files.empty());
  ASSERT_EQ(plan.skipped.size(), 1u);
  EXPECT_EQ(plan.skipped[0].why, LocalSkip::TOO_DEEP);
  EXPECT_EQ(plan.skipped[0].path, path);
}

}  // namespace
