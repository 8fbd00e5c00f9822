#include "remote_ops/upload_check.h"

#include <gtest/gtest.h>

namespace {
constexpr std::time_t REMOTE_TIME = 1600000000;
}

// The download table with the roles turned round: the local file is the
// source, the remote one the target that may be kept.
TEST(UploadCheck, BatchDecidesBySizeAndTimeAndNeverResumes) {
  struct Case {
    std::int64_t local_size;
    std::time_t remote_time;
    RegetAction action;
  };
  const Case cases[] = {
      // remote 10 bytes; remote newer, as old, older than the local file
      {10, REMOTE_TIME + 60, RA_SKIP},      {10, REMOTE_TIME, RA_SKIP},      {10, REMOTE_TIME - 60, RA_OVERWRITE},
      {20, REMOTE_TIME + 60, RA_OVERWRITE}, {20, REMOTE_TIME, RA_OVERWRITE}, {20, REMOTE_TIME - 60, RA_OVERWRITE},
      {5, REMOTE_TIME + 60, RA_SKIP},       {5, REMOTE_TIME, RA_OVERWRITE},  {5, REMOTE_TIME - 60, RA_OVERWRITE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(upload_unattended_action(c.local_size, 10, REMOTE_TIME, c.remote_time), c.action)
        << "local " << c.local_size << " bytes, remote time " << c.remote_time - REMOTE_TIME;
}

TEST(UploadCheck, AnswersMapToActions) {
  const RegetAction expected[] = {RA_ABORT, RA_OVERWRITE, RA_SKIP, RA_ABORT};
  for (int answer = 0; answer < 4; answer++) EXPECT_EQ(upload_answer_action(answer), expected[answer]) << answer;
}
