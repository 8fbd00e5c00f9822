#include "ftp/exchange.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "ftp/site.h"
#include "ftp/site_test_util.h"

namespace {

using SendToServerTest = PairedSiteTest;

}  // namespace

TEST_F(SendToServerTest, SendsOnlyWholeSingleLines) {
  const std::string longest(COMMAND_BUFFER - 3 - 5, 'x');  // "STOR " + name + CR LF + NUL fill the buffer
  struct Case {
    const char* label;
    std::string name;
    bool sent;
  };
  const Case cases[] = {
      {"plain", "file.txt", true},
      {"as long as fits", longest, true},
      {"one byte too long", longest + "x", false},
      {"CR LF inside", "a\r\nDELE b", false},
      {"LF alone", "a\nb", false},
      {"CR alone", "a\rb", false},
  };
  for (const Case& c : cases) {
    if (c.sent) {
      ASSERT_EQ(write(pair_[1], "226 ok\r\n", 8), 8);
    }
    int code = 0;
    const int result = SendToServer(&code, nullptr, "STOR %s", c.name.c_str());
    EXPECT_EQ(result, c.sent ? FTP_OK : FTP_FAILED) << c.label;
    EXPECT_EQ(received(), c.sent ? "STOR " + c.name + "\r\n" : "") << c.label;
    EXPECT_EQ(code, c.sent ? 2 : 0) << c.label;
  }
}

TEST_F(SendToServerTest, RefusesAnEmbeddedNul) {
  EXPECT_EQ(SendToServer(nullptr, nullptr, "STOR a%cb", 0), FTP_FAILED);
  EXPECT_EQ(received(), "");
}

TEST_F(SendToServerTest, RepliesArrivingTogetherAreReadOneByOne) {
  // A quick transfer's 150 and 226 often come in one segment.
  const char both[] = "150 Opening\r\n226-Done\r\n226 Really\r\n";
  ASSERT_EQ(write(pair_[1], both, sizeof both - 1), static_cast<ssize_t>(sizeof both - 1));
  int code = 0;
  std::string reply;
  EXPECT_EQ(SendToServer(&code, &reply, "RETR f"), FTP_OK);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(reply, "150 Opening");
  EXPECT_TRUE(ControlInputPending());
  EXPECT_EQ(SendToServer(&code, &reply, nullptr), FTP_OK);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(reply, "226 Really");
  EXPECT_FALSE(ControlInputPending());
  // What a closed connection left unread is never taken for a reply.
  const char two[] = "200 one\r\n200 two\r\n";
  ASSERT_EQ(write(pair_[1], two, sizeof two - 1), static_cast<ssize_t>(sizeof two - 1));
  EXPECT_EQ(SendToServer(&code, &reply, "NOOP"), FTP_OK);
  EXPECT_TRUE(ControlInputPending());
  CloseControlConnection();
  EXPECT_FALSE(ControlInputPending());
}

