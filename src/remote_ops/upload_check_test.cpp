#include "remote_ops/upload_check.h"

#include <gtest/gtest.h>

namespace {
constexpr std::time_t REMOTE_TIME = 1600000000;
}

// The download table with the roles turned round: the local file is the
// source, the remote one the target that may be kept. A smaller remote file
// that is as new or newer is resumed where the server can go on after its
// bytes, else sent again whole.
TEST(UploadCheck, BatchDecidesBySizeAndTime) {
  struct Case {
    std::int64_t local_size;
    std::time_t remote_time;
    RegetAction resumable, not_resumable;
  };
  const Case cases[] = {
      // remote 10 bytes; remote newer, as old, older than the local file
      {10, REMOTE_TIME + 60, RA_SKIP, RA_SKIP},
      {10, REMOTE_TIME, RA_SKIP, RA_SKIP},
      {10, REMOTE_TIME - 60, RA_OVERWRITE, RA_OVERWRITE},
      {20, REMOTE_TIME + 60, RA_RESUME, RA_OVERWRITE},
      {20, REMOTE_TIME, RA_RESUME, RA_OVERWRITE},
      {20, REMOTE_TIME - 60, RA_OVERWRITE, RA_OVERWRITE},
      {5, REMOTE_TIME + 60, RA_SKIP, RA_SKIP},
      {5, REMOTE_TIME, RA_OVERWRITE, RA_OVERWRITE},
      {5, REMOTE_TIME - 60, RA_OVERWRITE, RA_OVERWRITE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upload_unattended_action(c.local_size, 10, REMOTE_TIME, c.remote_time, true), c.resumable)
        << "local " << c.local_size << " bytes, remote time " << c.remote_time - REMOTE_TIME;
    EXPECT_EQ(upload_unattended_action(c.local_size, 10, REMOTE_TIME, c.remote_time, false), c.not_resumable)
        << "local " << c.local_size << " bytes, remote time " << c.remote_time - REMOTE_TIME;
  }
}

TEST(UploadCheck, AnswersMapToActions) {
  // Resume offered: resume, overwrite, rename, skip; Esc stops.
  const RegetAction offered[] = {RA_ABORT, RA_RESUME, RA_OVERWRITE, RA_RENAME, RA_SKIP, RA_ABORT};
  for (int answer = 0; answer < 6; answer++)
    EXPECT_EQ(upload_answer_action(true, answer), offered[answer]) << answer;
  const RegetAction plain[] = {RA_ABORT, RA_OVERWRITE, RA_SKIP, RA_ABORT};
  for (int answer = 0; answer < 4; answer++) EXPECT_EQ(upload_answer_action(false, answer), plain[answer]) << answer;
}
