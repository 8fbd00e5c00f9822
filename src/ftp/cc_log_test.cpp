#include "ftp/cc_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

// An extra session's lines carry its number, the browsing session's none;
// a password stays masked behind the tag. Lines from another thread wait
// until the main thread takes them, in their order.
TEST(CcLog, ExtraSessionLinesAreTaggedAndTakenFromOtherThreads) {
  cc_log_clear();
  Session browsing, second, third;
  second.tag = 2;
  third.tag = 3;
  cc_log(browsing, "(-)RETR %s", "a.txt");
  cc_log(second, "(-)RETR %s", "b.txt");
  cc_log(third, "(-)PASS %s", "secret");
  std::thread worker([&] {
    cc_log(second, "226 %s", "done");
    cc_log(third, "150 %s", "opening");
  });
  worker.join();
  EXPECT_EQ(cc_count, 3);
  EXPECT_EQ(cc_log_take_pending(), 2);
  EXPECT_EQ(cc_log_take_pending(), 0);
  const char* expected[] = {"(-)RETR a.txt", "[2] (-)RETR b.txt", "[3] (-)PASS *", "[2] 226 done",
                            "[3] 150 opening"};
  ASSERT_EQ(cc_count, 5);
  for (int i = 0; i < 5; i++) EXPECT_STREQ(cc_line(i), expected[i]) << i;
  cc_log_clear();
}
