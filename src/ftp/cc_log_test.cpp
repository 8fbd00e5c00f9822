#include "ftp/cc_log.h"

#include <gtest/gtest.h>

#include <string>

TEST(CcLog, MasksEveryPasswordCommand) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"(-)PASS secret", "(-)PASS *"},
      {"(-)pass Secret word", "(-)pass *"},
      {"(-)PaSs ", "(-)PaSs *"},
      {"(-)PASSWORD x", "(-)PASSWORD x"},  // eighth character is not a blank
      {"(-)USER alice", "(-)USER alice"},
      {"PASS x", "PASS x"},
  };
  for (const Case& c : cases) {
    char line[64];
    std::snprintf(line, sizeof line, "%s", c.in);
    cc_mask_password(line);
    EXPECT_STREQ(line, c.out) << c.in;
  }
}

TEST(CcLog, FirstLineShownFollowsTheEnd) {
  EXPECT_EQ(cc_first_shown(5, -1, 25), 0);
  EXPECT_EQ(cc_first_shown(100, -1, 25), 77);
  EXPECT_EQ(cc_first_shown(100, 10, 25), 10);
}

TEST(CcLog, StopsAtTheLastSlot) {
  int before = cc_count;
  for (int i = before; i < CC_LOG_SLOTS + 5; i++) cc_log("line %d", i);
  EXPECT_EQ(cc_count, CC_LOG_SLOTS - 1);
  EXPECT_EQ(cc_scroll, -1);
  EXPECT_EQ(std::string(cc_lines[CC_LOG_SLOTS - 2]), "line " + std::to_string(CC_LOG_SLOTS - 2));
  cc_count = before;  // leave the log usable for other tests
}
