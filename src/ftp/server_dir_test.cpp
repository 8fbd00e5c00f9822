#include "ftp/server_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ftp/exchange.h"
#include "ftp/session.h"
#include "ftp/site_test_util.h"
#include "panels/browsing_session.h"

namespace {

class ServerDirTest : public PairedSiteTest {
 protected:
  void SetUp() override {
    PairedSiteTest::SetUp();
    // A reply the test never sends fails the read instead of hanging it.
    const timeval wait{2, 0};
    setsockopt(pair_[0], SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    forget_server_dir(site);
  }
  void TearDown() override {
    forget_server_dir(site);
    PairedSiteTest::TearDown();
  }
  void answer(const char* reply) { answer_next(reply); }
  // ChangeServerDir(site, "/pub"), the server answering 250 when asked;
  // returns what was sent.
  std::string enter_pub(bool expect_cwd) {
    if (expect_cwd) answer("250 ok\r\n");
    int code = 0;
    EXPECT_EQ(ChangeServerDir(site, &code, "/pub"), FTP_OK);
    EXPECT_EQ(code, 2);
    return received();
  }
};

}  // namespace

TEST_F(ServerDirTest, OneCwdWhileTheServerStaysThere) {
  struct Case {
    const char* between;  // a command sent between two entries, or none
    const char* reply;
    bool cwd_again;
  };
  const Case cases[] = {
      {nullptr, nullptr, false},
      {"PASV", "227 Entering Passive Mode (127,0,0,1,4,1)\r\n", false},
      {"RETR f", "226 done\r\n", false},
      {"EPSV", "229 Entering Extended Passive Mode (|||1025|)\r\n", false},
      {"TYPE I", "200 ok\r\n", false},
      {"CWD sub", "250 ok\r\n", true},        // relative: somewhere else
      {"CWD /other", "250 ok\r\n", true},
      {"CWD /pub/x", "550 no\r\n", true},     // refused: where is unknown
      {"CDUP", "250 ok\r\n", true},
      {"RNFR /pub", "350 ok\r\n", true},       // a rename may move what /pub names
      {"SITE EXEC x", "200 ok\r\n", true},
  };
  for (const Case& c : cases) {
    forget_server_dir(site);
    EXPECT_EQ(enter_pub(true), "CWD /pub\r\n");
    if (c.between != nullptr) {
      answer(c.reply);
      SendToServer(site, nullptr, nullptr, "%s", c.between);
      received();
    }
    EXPECT_EQ(enter_pub(c.cwd_again), c.cwd_again ? "CWD /pub\r\n" : "")
        << (c.between ? c.between : "nothing between");
  }
}

TEST_F(ServerDirTest, ALostConnectionForgetsIt) {
  EXPECT_EQ(enter_pub(true), "CWD /pub\r\n");
  EXPECT_EQ(site.server_dir, "/pub");
  CloseControlConnection(site);
  EXPECT_EQ(site.server_dir, "");
}
