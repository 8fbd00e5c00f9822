// Test fixture with a fresh scratch directory, removed after each test.
// ScratchDirOn<Fixture> adds one to another fixture (the dialog tests').
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

template <class Base>
class ScratchDirOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    char pattern[] = "/tmp/tarn_scratch_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(0, std::system(command.c_str()));
    Base::TearDown();
  }
  std::string dir_;
};

using ScratchDirTest = ScratchDirOn<::testing::Test>;
