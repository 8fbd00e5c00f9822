/*
 * Table tests for the path helpers: path_join separators, normalize_path resolving dots and drive
 * prefixes, make_dirs inside the ScratchDirTest directory, and the local and remote name checks.
 * Each failing row streams its input into the message, so it names itself.
 */
#include "util/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "util/scratch_dir_test_util.h"

TEST(PathsTest, PathJoin) {
  struct Case { std::string path, name, expected; };
  // An empty name still gets the separator: "/pub" + "" gives "/pub/".
  const std::vector<Case> cases = {
      {"", "pub", "pub"},
      {"/", "pub", "/pub"},
      {"/pub/", "x", "/pub/x"},
      {"/pub", "x", "/pub/x"},
      {"/home/u", ".tarn", "/home/u/.tarn"},
      {"/pub", "", "/pub/"},
  };
  for (const auto& c : cases) {
    std::string path = c.path;
    path_join(path, c.name);
    EXPECT_EQ(c.expected, path) << c.path << " + " << c.name;
  }
}

TEST(PathsTest, NormalizePath) {
  struct Case { std::string in, expected; };
  // Trace of the last row: "x/../C:/pub" drops "x/.." as a relative first component, leaving
  // "C:/pub". Its drive prefix then sends it through normalize_path again, giving "c:/pub".
  const std::vector<Case> cases = {
      {"/pub/./a/../b", "/pub/b"},
      {"/pub/..", "/"},
      {"/..", "/"},
      {"/../pub", "/pub"},
      {"/a/b/", "/a/b"},
      {"/", "/"},
      {"", ""},
      {"C:\\pub\\..\\x", "c:/x"},
      {"C:", "c:"},
      {"D:/", "d:/"},
      {"/a/b/c/../../d", "/a/d"},
      {"/a/./././b/.", "/a/b"},
      {"/a/../../../b", "/b"},
      {"/a//b//", "/a//b"},
      {"/a/..b/c", "/a/..b/c"},  // a name beginning with dots is kept
      {"a/../b", "b"},            // relative: the first component goes
      {"a/b/../c", "a/c"},
      {"/...", "/..."},
      {"x/../C:\\pub", "c:/pub"},  // a drive prefix the dots bring to the front
  };
  for (const auto& c : cases) {
    std::string path = c.in;
    normalize_path(path);
    EXPECT_EQ(c.expected, path) << c.in;
  }
}

TEST(PathsTest, NormalizeLongHostilePath) {
  std::string path;
  // Each round of resolve_dots erases the first "/x/.." whole, so 2000 rounds leave "/end".
  for (int i = 0; i < 2000; ++i) path += "/x/..";
  path += "/end";
  normalize_path(path);
  EXPECT_EQ("/end", path);
}

class MakeDirsTest : public ScratchDirTest {
 protected:
  static bool is_dir(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
};

TEST_F(MakeDirsTest, CreatesChainAndStopsAtPlainFile) {
  EXPECT_EQ(0, make_dirs(dir_ + "/a/b/c"));
  EXPECT_TRUE(is_dir(dir_ + "/a/b/c"));
  // A second run succeeds because ensure_dir accepts a directory that is already there.
  EXPECT_EQ(0, make_dirs(dir_ + "/a/b/c"));  // all there already
  // Backslashes become separators, and the trailing "/" leaves a last ensure_dir on "d/e/", which
  // stat reports as the directory just made.
  EXPECT_EQ(0, make_dirs(dir_ + "\\d\\e/"));
  EXPECT_TRUE(is_dir(dir_ + "/d/e"));

  const std::string file = dir_ + "/plain";
  const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  // stat finds the plain file as the first prefix that is not a directory, so make_dirs returns 1
  // before trying "sub".
  EXPECT_EQ(1, make_dirs(file + "/sub/deeper"));
  EXPECT_FALSE(is_dir(file + "/sub"));
  // A plain file where the last directory should be is no success either.
  EXPECT_EQ(1, make_dirs(file));
}

TEST_F(MakeDirsTest, RelativePathsAndTrivialInput) {
  char old[4096];
  ASSERT_NE(nullptr, getcwd(old, sizeof old));
  // Relative paths resolve against the working directory, so the test moves into the scratch
  // directory and back.
  ASSERT_EQ(0, chdir(dir_.c_str()));
  EXPECT_EQ(0, make_dirs("r/s"));
  EXPECT_TRUE(is_dir("r/s"));
  // The empty component gives the prefix "r/", which stat takes as the existing "r".
  EXPECT_EQ(0, make_dirs("r//t"));
  EXPECT_TRUE(is_dir("r/t"));
  EXPECT_EQ(0, make_dirs(""));
  EXPECT_EQ(0, make_dirs("/"));
  ASSERT_EQ(0, chdir(old));
}

TEST(SafeLocalName, RefusesNamesThatLeaveTheDirectory) {
  struct Case { std::string_view name; int safe; };
  // The NUL row is built with its length of 3, since a C string would end at the NUL. "..." passes
  // because only "." and ".." are refused.
  const Case cases[] = {
      {"file.txt", 1}, {".bashrc", 1}, {"...", 1}, {"a b", 1},
      {"", 0}, {".", 0}, {"..", 0}, {"../x", 0}, {"a/b", 0}, {"/etc", 0},
      {std::string_view("a\0b", 3), 0}, {"a\rb", 0}, {"a\nb", 0},
      {"\x1b[2Jx", 0}, {"a\tb", 0}, {"a\x1f", 0}, {"a\x7f", 0}, {"\x01", 0},
      {"caf\xc3\xa9", 1}, {"~a b!", 1},
      // Raw C1 bytes are not UTF-8; as code points they are controls.
      {"a\x80\x9b", 0}, {"c1_\x9b" "31m", 0}, {"c1_\xc2\x9b" "31m", 0},
      {"rlo_\xe2\x80\xae" "txt.exe", 0}, {"lri\xe2\x81\xa6", 0}, {"lrm\xe2\x80\x8e", 0},
      {"alm\xd8\x9c", 0}, {"cut\xc3", 0}, {"overlong\xc0\xaf", 0},
      {"\xe2\x80\x94" "dash", 1}, {"\xf0\x9f\x98\x80", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(is_safe_local_name(c.name), c.safe) << c.name;
}

TEST(SafeLocalName, SaysWhyANameIsRefused) {
  const struct {
    std::string_view name;
    LocalNameFault fault;
  } cases[] = {
      {"ok", LocalNameFault::NONE},          {"..", LocalNameFault::NO_NAME},
      {"a/b", LocalNameFault::SLASH},        {"a\x1b", LocalNameFault::CONTROL},
      {"a\xc2\x85", LocalNameFault::CONTROL}, {"\xe2\x80\xae", LocalNameFault::BIDI},
      {"\xff", LocalNameFault::NOT_UTF8},
  };
  // local_name_fault checks for no name and for "/" before the text faults, so "a/b" reports
  // SLASH. The other rows map through its by_text table.
  for (const auto& c : cases) EXPECT_EQ(local_name_fault(c.name), c.fault) << c.name;
}

TEST(PlainRemoteName, NamesThatCouldLeadElsewhereOnSomeServerAreNotPlain) {
  const struct {
    const char* name;
    int plain;
  } cases[] = {
      {"sub", 1},      {"a b", 1},    {"..x", 1},    {"x..", 1},  {"", 0},
      {".", 0},        {"..", 0},     {"a/b", 0},    {"a\\b", 0}, {"..\\..\\up", 0},
      {"\\", 0},       {"/", 0},      {"a\rb", 0},
  };
  // Only the exact names "." and ".." are refused, so "..x" and "x.." are plain, but a backslash
  // anywhere is not.
  for (const auto& c : cases) EXPECT_EQ(is_plain_remote_name(c.name), c.plain) << c.name;
}
