#include "transfer/dircache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ftp/site.h"
#include "term/key_codes.h"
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
class FullCacheWalk : public UiTest {};

TEST_F(FullCacheWalk, StopsBeforeEnteringAnUncachedDirectory) {
  const Site saved = site;
  site = Site{};
  site.set_up = 1;
  site.dir_cache.resize(DIR_CACHE_SLOTS);
  site.dir_count = DIR_CACHE_SLOTS;
  site.cur_dir = 1;
  site.dir_cache[1].path = "/pub";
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
