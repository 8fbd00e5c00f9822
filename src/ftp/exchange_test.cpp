#include "ftp/exchange.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "ftp/site.h"
#include "ftp/site_test_util.h"

namespace {

// The control connection is one end of a socket pair; the test plays the
// server on the other.
class SendToServerTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
    fcntl(pair_[1], F_SETFL, O_NONBLOCK);
    site.set_up = 1;
    site.connected = 1;
    site.control_socket = pair_[0];
  }
  void TearDown() override {
    close(pair_[1]);
    SiteTest::TearDown();
  }
  std::string received() {
    std::string all;
    char buffer[65536];
    ssize_t n;
    while ((n = read(pair_[1], buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<size_t>(n));
    return all;
  }
  int pair_[2] = {-1, -1};
};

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
