/*
 * Tests how read_local_dir fills local_dir from the working directory. It covers which entries
 * appear and their flags, the row texts, very large listings and where the cursor lands after a
 * move. It also checks the fallback to HOME and then / when the directory is gone or unreadable,
 * and that old texts are released on rereading. The pure helpers local_drive and name_after_delete
 * are tested on hand-built input. The fixture fixes screen_rows at 25, so a page holds 20 rows and
 * first is cursor minus 20 when the cursor lies past the first page.
 */
#include "panels/local_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/app.h"
#include "panels/local_dir_test_util.h"

namespace {

class LocalDirTest : public LocalDirOn<::testing::Test> {
 protected:
  void SetUp() override {
    LocalDirOn::SetUp();
    screen_rows = 25;
  }
  // Linear search over the entries read; null when no entry has that name.
  const FileEntry* entry(const std::string& name) const {
    for (int i = 0; i < local_dir.count; i++)
      if (name == local_dir.entries[i].name) return &local_dir.entries[i];
    return nullptr;
  }
};

using Names = std::vector<std::string>;

}  // namespace

// The dangling link is left out because stat fails on it. The pipe gets no flags, so it is listed
// but never opened. The links take the kind and size of their targets, so to_b reports the five
// bytes of b.txt.
TEST_F(LocalDirTest, ShowsEveryEntryByKindWithLinksFollowed) {
  make_file("b.txt", "12345");
  make_file("a.c");
  make_dir("sub");
  make_dir("Zdir");
  ASSERT_EQ(0, mkfifo(at("pipe").c_str(), 0644));
  ASSERT_EQ(0, symlink("sub", at("to_sub").c_str()));
  ASSERT_EQ(0, symlink("b.txt", at("to_b").c_str()));
  ASSERT_EQ(0, symlink("nowhere", at("dangling").c_str()));
  read_at("");

  EXPECT_STREQ(local_dir.path, root_.c_str());
  // ".." first, directories (and links to them) by name, then the rest; no
  // "." and no dangling link.
  EXPECT_EQ(names(), (Names{"..", "sub", "to_sub", "Zdir", "a.c", "b.txt", "pipe", "to_b"}));
  EXPECT_EQ(local_dir.cursor, 0);
  struct Case { const char* name; int flags; const char* rights; };
  const Case cases[] = {
      {"..", FE_DIR, "drw-rw-rw-"},    {"to_sub", FE_DIR, "drw-rw-rw-"},
      {"b.txt", FE_FILE, "-rw-rw-rw-"}, {"to_b", FE_FILE, "-rw-rw-rw-"},
      {"pipe", 0, "-rw-rw-rw-"},  // shown, but never opened as a file
  };
  for (const Case& c : cases) {
    const FileEntry* e = entry(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->flags, c.flags) << c.name;
    EXPECT_STREQ(e->rights, c.rights) << c.name;
  }
  EXPECT_EQ(entry("to_b")->size, 5);
  // The extension txt of b.txt starts at index 2, just after the dot.
  EXPECT_EQ(entry("b.txt")->ext_offset, 2);
}

// 5 February 1998, 09:07.
static std::tm feb_5_1998() {
  std::tm t{};
  t.tm_year = 98;
  t.tm_mon = 1;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  return t;
}

// The size field is nine wide, so the 11-digit size widens the line by two and pushes the later
// columns right. A directory's first 11 characters are blanked. tm_mon 1 gives Feb, and tm_year 98
// gives 1998.
TEST_F(LocalDirTest, RawLineShowsSizeDateTimeAndNameAndNoSizeForDirectories) {
  const std::tm t = feb_5_1998();
  EXPECT_EQ(local_raw_line("notes.txt", 1234, t, false), "      1234 |  5 Feb 1998 | 09:07 | notes.txt");
  EXPECT_EQ(local_raw_line("src", 4096, t, true), "           |  5 Feb 1998 | 09:07 | src");
  EXPECT_EQ(local_raw_line("big", 12345678901, t, false), " 12345678901 |  5 Feb 1998 | 09:07 | big");
}

// One file shows the same date and grouped size in both panels: the local
// row is built by the remote panel's row helper from the file's status.
TEST_F(LocalDirTest, RowReadsLikeTheRemotePanelRowOfTheSameFile) {
  std::tm t = feb_5_1998();
  // A tm_isdst of -1 lets mktime work out daylight saving itself, so the file's local time reads
  // back as 09:07.
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  make_file("notes.txt", std::string(1234567, 'x'));
  const timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(0, utimes(at("notes.txt").c_str(), times));
  read_at("");
  const FileEntry* local = entry("notes.txt");
  ASSERT_NE(local, nullptr);

  FileEntry remote;  // as a Unix listing of the same file gives it
  remote.name = "notes.txt";
  remote.flags = FE_FILE;
  remote.size = 1234567;
  remote.time = t;
  std::tm now = t;
  // With now in the file's own month the row shows the time 9:07. Seven months on, it shows the
  // year 1998 instead. Passing 6 as the second argument drops the first six characters of
  // notes.txt and leaves the rest of the row as it was.
  for (int months_on : {0, 7}) {  // a recent date shows the time of day, an old one the year
    now.tm_mon = t.tm_mon + months_on;
    const std::string expected = months_on == 0 ? "Feb  5  9:07   1,234,567 | notes.txt"
                                                : "Feb  5  1998   1,234,567 | notes.txt";
    EXPECT_EQ(entry_row_text(*local, 0, now), expected);
    EXPECT_EQ(entry_row_text(remote, 0, now), expected);
  }
  EXPECT_EQ(entry_row_text(*local, 6, now), "Feb  5  1998   1,234,567 | txt");
}

// 10005 files plus .. give 10006 entries. The zero-padded names sort in numeric order after .., so
// index 10005 holds f10004.
TEST_F(LocalDirTest, MoreThanTenThousandEntriesAreAllShown) {
  const int files = 10005;
  for (int i = 0; i < files; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05d", i);
    make_file(name);
  }
  read_at("");
  ASSERT_EQ(local_dir.count, files + 1);
  EXPECT_STREQ(local_dir.entries[files].name, "f10004");
}

// With .., alpha, d, dx and m100 to m129 the index of m129 is 33, so a page of 20 rows makes first
// 13. The path /…/dx starts with the text /…/d, but the next character is x rather than /, so no
// component is found and the cursor stays on .. at 0. A previous path equal to the directory plus
// a slash gives an empty component.
TEST_F(LocalDirTest, CursorRestsOnTheDirectoryJustLeft) {
  for (const char* d : {"alpha", "d", "d/x", "dx", "dx/y"}) make_dir(d);
  for (int i = 0; i < 30; i++) make_dir("m" + std::to_string(100 + i));
  struct Case {
    std::string read, previous;
    const char* cursor;
    int first;
  };
  const Case cases[] = {
      {"", at("alpha"), "alpha", 0},
      {"", at("d/x"), "d", 0},             // deeper: the next component counts
      {"", at("m129"), "m129", 33 - 20},   // entry 33 on the last row of the page
      {"d", at("dx/y"), "..", 0},          // "/…/dx" does not lie inside "/…/d"
      {"d", "", "..", 0},
      {"", root_ + "/", "..", 0},
  };
  for (const Case& c : cases) {
    read_at(c.read, c.previous.c_str());
    EXPECT_EQ(cursor_name(), c.cursor) << c.previous;
    EXPECT_EQ(local_dir.first, c.first) << c.previous;
  }
  // In "/" the next component follows the root's own "/".
  ASSERT_EQ(0, chdir("/"));
  // In / the path already ends with a slash, so the component is the first directory of root_. For
  // root_ /tmp/xyz that is tmp.
  read_local_dir(root_.c_str());
  EXPECT_EQ("/" + cursor_name(), root_.substr(0, root_.find('/', 1)));
}

// The working directory is removed under the process each time, so getcwd fails and the fallback
// runs. A valid HOME is used. A HOME that does not exist fails chdir and falls to /. An unset HOME
// is skipped and also gives /.
TEST_F(LocalDirTest, AVanishedWorkingDirectoryGivesWayToHomeThenRoot) {
  make_dir("home");
  struct Case { const char* home; std::string shown; };
  const Case cases[] = {{"home", at("home")}, {"no-such-home", "/"}, {nullptr, "/"}};
  for (const Case& c : cases) {
    if (c.home != nullptr)
      setenv("HOME", at(c.home).c_str(), 1);
    else
      unsetenv("HOME");
    // Made again each time because the case before removed it.
    make_dir("gone");
    ASSERT_EQ(0, chdir(at("gone").c_str()));
    ASSERT_EQ(0, rmdir(at("gone").c_str()));
    read_local_dir(nullptr);
    EXPECT_STREQ(local_dir.path, c.shown.c_str()) << (c.home ? c.home : "no HOME");
    char* cwd = getcwd(nullptr, 0);
    EXPECT_STREQ(cwd, c.shown.c_str());
    std::free(cwd);
    EXPECT_GE(local_dir.count, 1);  // at least ".."
  }
}

TEST_F(LocalDirTest, AnUnreadableWorkingDirectoryGivesWayToHome) {
  make_dir("home");
  make_dir("locked");
  // The scratch directory must be reachable by the unprivileged user for the read of locked to be
  // tried at all.
  ASSERT_EQ(0, chmod(root_.c_str(), 0755));
  // Mode 0111 lets the child enter locked but not list it, so opendir fails and the fallback moves
  // to HOME.
  ASSERT_EQ(0, chmod(at("locked").c_str(), 0111));  // enterable, not readable
  setenv("HOME", at("home").c_str(), 1);
  // Root reads every directory: read as nobody, in a child.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(2);
        read_at("locked");
        std::_Exit(at("home") == local_dir.path ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Gives the owner full access again, so locked can be listed and removed after the test.
  chmod(at("locked").c_str(), 0755);
}

// Each entry holds two texts, its name and its row line. After a second read the deque holds
// exactly two per entry, not the texts of both reads.
TEST_F(LocalDirTest, RereadingReleasesTheOldNames) {
  make_file("a");
  read_at("");
  read_local_dir(nullptr);
  EXPECT_EQ(local_dir.texts.size(), 2u * local_dir.count);
}

// Any character before a colon names a drive, and one that is not a letter counts as C, which is
// 2. Text with no colon in the second place, or empty text, gives -1.
TEST(LocalDrive, LetterBeforeAColonNamesADrive) {
  struct Case { const char* text; int drive; };
  const Case cases[] = {
      {"c:/tmp", 2}, {"C:", 2},  {"d:/tmp", 3}, {"A:x", 0}, {"z:", 25},
      {"1:/x", 2},   {"/tmp", -1}, {"", -1},      {"c", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(local_drive(c.text), c.drive) << c.text;
}

// With the cursor on a, the entry after it, b, is chosen. On the last entry c the one before it is
// chosen. With a single entry or none at all, the result is empty.
TEST(NameAfterDelete, NextEntryElseThePreviousElseNone) {
  struct Case { std::vector<const char*> names; int cursor; const char* back; };
  const Case cases[] = {
      {{"..", "a", "b", "c"}, 1, "b"},
      {{"..", "a", "b", "c"}, 3, "b"},  // the last: the one before it
      {{"only"}, 0, ""},
      {{}, 0, ""},
  };
  for (const Case& c : cases) {
    LocalDir d;
    for (const char* n : c.names) {
      FileEntry e;
      e.name = n;
      d.entries.push_back(e);
    }
    // count is set by hand to match the entries pushed, since no directory is read here.
    d.count = static_cast<int>(c.names.size());
    d.cursor = c.cursor;
    EXPECT_EQ(name_after_delete(d), c.back) << c.names.size() << " " << c.cursor;
  }
}
