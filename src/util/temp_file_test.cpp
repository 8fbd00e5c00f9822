/*
 * Tests how temporary names are chosen and created, each test in a fresh scratch directory from
 * ScratchDirTest, with TempEnv setting TMPDIR, TMP and TEMP for that test only. The name counter
 * is shared by the whole process and keeps its value between tests, so tests read it back from a
 * name with counter_of and predict the next values relative to it rather than from zero. Every
 * name is pid_part followed by a three-digit counter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "util/paths.h"
#include "util/scratch_dir_test_util.h"

namespace {

// Sets the temporary-directory variables for one test and puts them back.
class TempEnv {
 public:
  TempEnv(const char* tmpdir, const char* tmp, const char* temp) {
    for (int i = 0; i < 3; ++i) {
      // The old values are copied because a later setenv or unsetenv may change the memory getenv
      // pointed at; nullptr records an unset variable so the destructor unsets it again.
      const char* old = std::getenv(kNames[i]);
      saved_[i] = old == nullptr ? nullptr : strdup(old);
    }
    set(0, tmpdir);
    set(1, tmp);
    set(2, temp);
  }
  ~TempEnv() {
    for (int i = 0; i < 3; ++i) {
      set(i, saved_[i]);
      std::free(saved_[i]);
    }
  }

 private:
  static void set(int i, const char* value) {
    if (value == nullptr) unsetenv(kNames[i]); else setenv(kNames[i], value, 1);
  }
  static constexpr const char* kNames[3] = {"TMPDIR", "TMP", "TEMP"};
  char* saved_[3];
};

// The "tarnPPPP." part every name of this process carries.
std::string pid_part() {
  char part[16];
  std::snprintf(part, sizeof part, "tarn%04d.", static_cast<int>(getpid() % 10000));
  return part;
}

// Reads the digits after the last dot, e.g. 7 for "tarn1234.007".
int counter_of(const std::string& name) { return std::atoi(name.substr(name.rfind('.') + 1).c_str()); }

using TempFileTest = ScratchDirTest;

}  // namespace

TEST_F(TempFileTest, DirectoryChoice) {
  const std::string prefix = dir_ + "/" + pid_part();
  struct Case { const char *tmpdir, *tmp, *temp; std::string expected_prefix; };
  const std::string spaced = dir_ + "  ";
  const std::string slashed = dir_ + "/";
  std::string backslashed = dir_;
  for (char& c : backslashed) if (c == '/') c = '\\';
  // Covers the order TMPDIR, TMP, TEMP, and that trailing spaces, backslashes or a trailing slash
  // on the directory give the same prefix.
  const std::vector<Case> cases = {
      {dir_.c_str(), "/nowhere1", "/nowhere2", prefix},
      {nullptr, dir_.c_str(), "/nowhere2", prefix},
      {nullptr, nullptr, dir_.c_str(), prefix},
      {spaced.c_str(), nullptr, nullptr, prefix},
      {backslashed.c_str(), nullptr, nullptr, prefix},
      {slashed.c_str(), nullptr, nullptr, prefix},
      {nullptr, nullptr, nullptr, pid_part()},  // the working directory
  };
  for (const auto& c : cases) {
    TempEnv env(c.tmpdir, c.tmp, c.temp);
    const std::string name = temp_name();
    EXPECT_EQ(c.expected_prefix, name.substr(0, c.expected_prefix.size()))
        << (c.tmpdir ? c.tmpdir : "-") << " " << (c.tmp ? c.tmp : "-");
    // The three extra characters are the zero-padded counter, which holds while the counter stays
    // below 1000.
    EXPECT_EQ(c.expected_prefix.size() + 3, name.size()) << name;
  }
}

TEST_F(TempFileTest, NamesCountUpAndSkipExistingFiles) {
  TempEnv env(dir_.c_str(), nullptr, nullptr);
  const std::string first = temp_name();
  const std::string second = temp_name();
  EXPECT_EQ(counter_of(first) + 1, counter_of(second));
  EXPECT_EQ(first.substr(0, first.size() - 3), second.substr(0, second.size() - 3));

  // Occupy the next two names: the one after them is chosen.
  const int next = counter_of(second) + 1;
  for (int i = 0; i < 2; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%03d", pid_part().c_str(), next + i);
    const std::string path = dir_ + "/" + name;
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  // temp_name passes over any name lstat finds, so both occupied names are skipped.
  EXPECT_EQ(next + 2, counter_of(temp_name()));
}

TEST_F(TempFileTest, CreateIsExclusivePrivateAndSkipsTakenNames) {
  TempEnv env(dir_.c_str(), nullptr, nullptr);
  const std::string probe = temp_name();
  const int next = counter_of(probe) + 1;
  char taken[64];
  std::snprintf(taken, sizeof taken, "%s/%s%03d", dir_.c_str(), pid_part().c_str(), next);
  // O_CREAT with O_EXCL fails with EEXIST on an existing symlink even when its target is missing,
  // so temp_create moves on to next + 1 instead of writing through the link.
  ASSERT_EQ(0, symlink("/nonexistent-target", taken));  // a trap, even dangling

  std::string name;
  const int fd = temp_create(name);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(next + 1, counter_of(name));
  struct stat info;
  ASSERT_EQ(0, fstat(fd, &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(1, write(fd, "x", 1));
  close(fd);

  std::string other;
  const int fd2 = temp_create(other);
  ASSERT_GE(fd2, 0);
  EXPECT_NE(name, other);
  close(fd2);
}

TEST_F(TempFileTest, CreateFailsInMissingDirectory) {
  const std::string missing = dir_ + "/missing";
  TempEnv env(missing.c_str(), nullptr, nullptr);
  std::string name = "stale";
  // open fails here with an error other than EEXIST, so temp_create stops at once and clears name;
  // the later prefix length 10 is the slash plus the nine characters of pid_part.
  EXPECT_EQ(-1, temp_create(name));
  EXPECT_EQ("", name);
  // Choosing a name does not fail; creating it is the caller's business.
  EXPECT_EQ(missing + "/" + pid_part(), temp_name().substr(0, missing.size() + 10));
}
