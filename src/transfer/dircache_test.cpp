#include "transfer/dircache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ftp/site.h"
#include "panels/screen_observer.h"
#include "term/key_codes.h"
#include "term/screen.h"
#include "transfer/listing.h"
#include "ui/test_ui.h"
#include "util/scratch_dir_test_util.h"

class LoadFile : public ScratchDirTest {};

TEST_F(LoadFile, ReadsWholeFilesAndRefusesMissingOnes) {
  const std::vector<std::string> contents = {
      "", "one line\n", std::string("nul\0inside", 10), std::string(100000, 'x')};
  for (const std::string& data : contents) {
    const std::string name = dir_ + "/f";
    std::ofstream(name, std::ios::binary | std::ios::trunc) << data;
    std::string got = "old";
    EXPECT_EQ(load_file(name.c_str(), got), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(got, data);
    // At most the given number of bytes, however large the file.
    const std::int64_t most = 5;
    const auto start = static_cast<std::int64_t>(std::min<std::size_t>(data.size(), 5));
    EXPECT_EQ(load_file(name.c_str(), got, most), start);
    EXPECT_EQ(got, data.substr(0, 5));
  }
  std::string got;
  EXPECT_EQ(load_file((dir_ + "/missing").c_str(), got), -1);
  EXPECT_EQ(load_file(dir_.c_str(), got), -1);  // a directory cannot be read
}

// A walk that would need a slot of a full cache stops with a message
// instead of ending the program; nothing is asked of the server.
class FullCacheWalk : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    set_message(M_CACHE_FULL, "\n Congratulations! \n You have travelled %d directories.");
    set_message(M_CACHE_FULL_END, "ended: %d directories at most\n");
  }

  static void fill_cache() {
    site = Site{};
    site.observer = &screen_observer();
    site.set_up = 1;
    site.dir_cache.resize(DIR_CACHE_SLOTS);
    site.dir_count = DIR_CACHE_SLOTS;
    site.cur_dir = 1;
    site.dir_cache[1].path = "/pub";
  }

  // Screen shown, and whether it was given back by the time the process ends.
  static void report_box() {
    for (int row = 0; row < screen_rows; row++)
      if (row_text(row, 0, screen_cols).find("travelled 8191") != std::string::npos) {
        std::fputs("box shown\n", stderr);
        return;
      }
  }
  static void report_screen() { std::fputs(screen_is_open() ? "screen open\n" : "screen closed\n", stderr); }
};

TEST_F(FullCacheWalk, StopsBeforeEnteringAnUncachedDirectory) {
  const Site saved = site;
  fill_cache();
  std::string seen;
  before_key = [&seen] {
    for (int row = 0; row < screen_rows; row++) seen += row_text(row, 0, screen_cols);
  };
  script({KC_ENTER});
  EXPECT_EQ(walk_tree("new"), FTP_FAILED);
  EXPECT_NE(seen.find("Congratulations!"), std::string::npos) << seen;
  EXPECT_EQ(site.cur_dir, 1);
  EXPECT_EQ(site.connected, 0);
  site = saved;
}

// A listing with no slot left ends the run: the box first, then the screen
// given back and the reason on standard error, without the usage text.
TEST_F(FullCacheWalk, AListingWithNoSlotLeftEndsTheRunWithItsOwnText) {
  const Site saved = site;
  fill_cache();
  before_key = report_box;
  script({KC_ENTER});
  EXPECT_EXIT(
      {
        std::atexit(report_screen);
        parse_listing(SK_UNIX, "", -1, "/new");
      },
      ::testing::ExitedWithCode(1), "^box shown\nended: 8191 directories at most\nscreen closed\n");
  site = saved;
}
