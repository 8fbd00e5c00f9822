// Test fixture with a fresh scratch directory, removed after each test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarn_scratch_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(0, std::system(command.c_str()));
  }
  std::string dir_;
};
