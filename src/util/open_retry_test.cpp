/*
 * Checks that open_retry creates a file with the given permissions on the first try, and that an
 * unopenable path costs about five seconds before nullptr.
 */
#include "util/open_retry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

TEST(OpenRetry, OpensAtOnceWithTheGivenPermissions) {
  std::string path = testing::TempDir() + "open_retry_" + std::to_string(getpid());
  // With umask 022 the requested 0600 passes unchanged, so the mode check sees perms exactly.
  mode_t old_mask = umask(022);
  std::FILE* f = open_retry(path.c_str(), "w", 0600);
  umask(old_mask);
  ASSERT_NE(f, nullptr);
  std::fputs("x\n", f);
  std::fclose(f);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  f = open_retry(path.c_str(), "a");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  unlink(path.c_str());
}

TEST(OpenRetry, GivesUpAfterFiveAttemptsASecondApart) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(open_retry("/nonexistent-dir/tarn/file", "r"), nullptr);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 4.5);
  EXPECT_LT(seconds, 7.0);
}
