// Test fixture for the local panel: a scratch directory to read, and the
// working directory and $HOME put back after each test.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/message_table.h"
#include "config/messages.h"
#include "panels/local_dir.h"
#include "panels/panel.h"
#include "util/scratch_dir_test_util.h"

// A fixture over a scratch directory; helpers that take a path (at, make_file, make_dir, exists,
// read_at) rely on root_, which SetUp fills.
template <class Base>
class LocalDirOn : public ScratchDirOn<Base> {
 protected:
  // SetUp saves the working directory and HOME before a test can change them, so that TearDown can
  // put both back.
  void SetUp() override {
    ScratchDirOn<Base>::SetUp();
    char* cwd = getcwd(nullptr, 0);
    // If getcwd fails, TearDown returns to "/" instead.
    start_ = cwd != nullptr ? cwd : "/";
    std::free(cwd);
    const char* home = std::getenv("HOME");
    // had_home_ keeps an unset HOME apart from an empty one, so TearDown unsets it rather than
    // setting it empty.
    had_home_ = home != nullptr;
    if (had_home_) home_ = home;
    char real[PATH_MAX];
    // realpath resolves links so that root_ matches what getcwd() reports after read_at changes
    // into the scratch directory.
    ASSERT_NE(nullptr, realpath(this->dir_.c_str(), real));
    root_ = real;
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Month names and the bar are set here so that row text in tests does not depend on any loaded
    // message table.
    for (int m = 0; m < 12; m++) set_message(static_cast<MessageId>(M_JAN + m), months[m]);
    set_message(M_VBAR, "|");
    local_sort = SORT_NAME;
    local_sort_dir = 1;
  }
  void TearDown() override {
    EXPECT_EQ(0, chdir(start_.c_str()));
    if (had_home_)
      setenv("HOME", home_.c_str(), 1);
    else
      unsetenv("HOME");
    // local_dir is global, so its entries and cursor are cleared here to keep them out of the next
    // test.
    local_dir = LocalDir{};
    reset_messages();
    ScratchDirOn<Base>::TearDown();
  }

  // path is relative to the scratch directory.
  std::string at(const std::string& path) const { return root_ + "/" + path; }
  void make_file(const std::string& path, const std::string& data = "") const {
    const int fd = open(at(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    // A short write fails the test instead of leaving a file shorter than data.
    ASSERT_EQ(static_cast<ssize_t>(data.size()), write(fd, data.data(), data.size()));
    close(fd);
  }
  void make_dir(const std::string& path) const { ASSERT_EQ(0, mkdir(at(path).c_str(), 0755)) << path; }
  bool exists(const std::string& path) const {
    struct stat st;
    return lstat(at(path).c_str(), &st) == 0;
  }
  // Reads path (relative to the scratch directory, "" for itself).
  void read_at(const std::string& path, const char* previous = nullptr) const {
    // read_local_dir is given no path, so the directory to read must first become the working
    // directory.
    ASSERT_EQ(0, chdir(path.empty() ? root_.c_str() : at(path).c_str())) << path;
    read_local_dir(previous);
  }

  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < local_dir.count; i++) out.push_back(local_dir.entries[i].name);
    return out;
  }
  static std::string cursor_name() {
    const int c = local_dir.cursor;
    return c >= 0 && c < local_dir.count ? local_dir.entries[c].name : "<none>";
  }

  std::string root_;  // the scratch directory, links resolved, as getcwd() gives it

 private:
  std::string start_, home_;
  bool had_home_ = false;
};
