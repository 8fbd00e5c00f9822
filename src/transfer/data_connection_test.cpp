#include "transfer/data_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "term/keys.h"

namespace {

KeyCode no_key(int) { return 0; }
KeyCode escape_key(int) { return 27; }

in_addr loopback(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a;
}

// Connects from the given local address to 127.0.0.1:port and sends one byte.
void connect_from(const char* local, unsigned port, char byte) {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr = loopback(local);
  bind(sock, reinterpret_cast<sockaddr*>(&from), sizeof from);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = loopback("127.0.0.1");
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    ssize_t n = send(sock, &byte, 1, MSG_NOSIGNAL);
    (void)n;
    char drain;
    n = recv(sock, &drain, 1, 0);  // until the far end closes
  }
  close(sock);
}

class DataConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { set_key_source(&no_key); }
  void TearDown() override { set_key_source(nullptr); }
};

}  // namespace

TEST(PasvReply, ParsesOnlyWellFormedReplies) {
  struct Case {
    const char* reply;
    int result;
    const char* address;
    unsigned port;
  };
  const std::vector<Case> cases = {
      {"227 Entering Passive Mode (10,0,0,1,4,1)", 0, "10.0.0.1", 1025},
      {"227 Entering Passive Mode (10,0,0,1,4,1", 0, "10.0.0.1", 1025},
      {"227 =127,0,0,1,255,255", 0, "127.0.0.1", 65535},
      {"227 (0010,0,0,1,4,1).", 0, "10.0.0.1", 1025},
      {"227 Entering Passive Mode (10,0,0,1,4)", 2, "", 0},
      {"227 Entering Passive Mode (10,0,0,1,4,", 2, "", 0},
      {"227 Entering Passive Mode (10,0,0,256,4,1)", 2, "", 0},
      {"227 Entering Passive Mode (10,0,0,1,4,1000)", 2, "", 0},
      {"227 (99999999999999999999999,0,0,1,4,1)", 2, "", 0},
      {"227 (10,0,0,1,4,99999999999999999999999)", 2, "", 0},
      {"227 Entering Passive Mode", 2, "", 0},
      {"227 (10,,0,0,1,4,1)", 2, "", 0},
      {"227 (10, 0, 0, 1, 4, 1)", 2, "", 0},
      {"227 (1,2,3,4,0,0)", 2, "", 0},
      {"2271,2,3,4,5,6", 2, "", 0},
      {"227", 2, "", 0},
      {"", 2, "", 0},
  };
  for (const Case& c : cases) {
    unsigned char bytes[4] = {};
    unsigned port = 0;
    EXPECT_EQ(parse_pasv_reply(c.reply, bytes, &port), c.result) << c.reply;
    if (c.result != 0) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, bytes, text, sizeof text);
    EXPECT_STREQ(text, c.address) << c.reply;
    EXPECT_EQ(port, c.port) << c.reply;
  }
}

TEST_F(DataConnectionTest, AcceptsOnlyTheControlPeer) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  unsigned port = 0;
  ASSERT_EQ(open_listener(listener, &port), 0);
  std::thread clients([port] {
    connect_from("127.0.0.2", port, 'A');
    connect_from("127.0.0.1", port, 'B');
  });
  int data = -1;
  EXPECT_EQ(accept_from(listener, loopback("127.0.0.1"), 10, &data), DW_OK);
  char byte = 0;
  EXPECT_EQ(read(data, &byte, 1), 1);
  EXPECT_EQ(byte, 'B');
  close(data);
  clients.join();
  close(listener);
}

TEST_F(DataConnectionTest, AcceptWaitEndsOnTimeoutAndEscape) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  unsigned port = 0;
  ASSERT_EQ(open_listener(listener, &port), 0);
  int data = -1;
  EXPECT_EQ(accept_from(listener, loopback("127.0.0.1"), 1, &data), DW_TIMED_OUT);
  set_key_source(&escape_key);
  EXPECT_EQ(accept_from(listener, loopback("127.0.0.1"), 100, &data), DW_ESCAPE);
  EXPECT_EQ(data, -1);
  close(listener);
}

TEST_F(DataConnectionTest, ConnectReportsRefusal) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  unsigned port = 0;
  ASSERT_EQ(open_listener(listener, &port), 0);
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(connect_bounded(sock, loopback("127.0.0.1"), port, 5), DW_OK);
  close(sock);
  close(listener);  // nobody listens on that port any more
  sock = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(connect_bounded(sock, loopback("127.0.0.1"), port, 5), DW_FAILED);
  close(sock);
}
