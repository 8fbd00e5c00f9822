#include "ftp/together.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftp/session.h"
#include "ftp/site_test_util.h"
#include "panels/browsing_session.h"

namespace {

using AskTogetherTest = PairedSiteTest;

}  // namespace

// The commands go out in one write and each gets its own reply, in order;
// a reply that cannot answer its command ends sending them together for
// the session, and no reply is given to a command it did not answer.
TEST_F(AskTogetherTest, RepliesAnswerTheirOwnCommandsOrEndSendingTogether) {
  settings.network_timeout = 5;
  const std::vector<std::string> commands = {"SIZE /a", "SIZE /b c", "SIZE /d"};
  struct Case {
    const char* label;
    std::string answer;
    bool in_step;
    std::vector<int> classes;
    std::vector<std::string> replies;
  };
  const Case cases[] = {
      {"in order", "213 10\r\n550 No such file\r\n213 7\r\n", true, {2, 5, 2},
       {"213 10", "550 No such file", "213 7"}},
      {"out of step", "227 Entering Passive Mode (127,0,0,1,1,1)\r\n", false, {0, 0, 0}, {"", "", ""}},
  };
  for (const Case& c : cases) {
    site.connected = 1;
    site.pipelining_refused = false;
    site.login_in_progress = 1;  // no new login to fall back on here
    answer_next(c.answer);
    std::vector<int> classes;
    std::vector<std::string> replies;
    const FtpResult result = AskTogether(site, commands, &classes, &replies);
    site.login_in_progress = 0;
    EXPECT_EQ(received(), "SIZE /a\r\nSIZE /b c\r\nSIZE /d\r\n") << c.label;
    EXPECT_EQ(result == FTP_OK, c.in_step) << c.label;
    EXPECT_EQ(site.pipelining_refused, !c.in_step) << c.label;
    EXPECT_EQ(site.connected, c.in_step ? 1 : 0) << c.label;
    EXPECT_EQ(classes, c.classes) << c.label;
    EXPECT_EQ(replies, c.replies) << c.label;
  }
}
