#include "ftp/cc_log.h"

#include <gtest/gtest.h>

#include <string>

#include "ftp/session.h"
#include "panels/browsing_session.h"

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

// A full log drops its oldest lines: the newest are always there.
TEST(CcLog, FullLogKeepsTheNewestLines) {
  const int held = CC_LOG_SLOTS - 1;
  for (int i = 0; i < 2 * CC_LOG_SLOTS + 5; i++) cc_log(site, "line %d", i);
  EXPECT_EQ(cc_count, held);
  EXPECT_EQ(cc_scroll, -1);
  const int last = 2 * CC_LOG_SLOTS + 4;
  EXPECT_EQ(std::string(cc_line(held - 1)), "line " + std::to_string(last));
  EXPECT_EQ(std::string(cc_line(0)), "line " + std::to_string(last - held + 1));
  EXPECT_EQ(std::string(cc_line(held / 2)), "line " + std::to_string(last - held + 1 + held / 2));
  EXPECT_STREQ(cc_line(held), "");
  EXPECT_STREQ(cc_line(-1), "");
  cc_log_clear();
}
