#include "transfer/dircache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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
  }
  std::string got;
  EXPECT_EQ(load_file((dir_ + "/missing").c_str(), got), -1);
  EXPECT_EQ(load_file(dir_.c_str(), got), -1);  // a directory cannot be read
}
