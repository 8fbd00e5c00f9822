/*
 * Tests the data-connection helpers: parsing PASV (227) and EPSV (229) replies, building the EPRT
 * argument, comparing host addresses, and opening, accepting and connecting data sockets over
 * loopback. The socket tests open a listener with open_listener and then run clients on a thread.
 * They check that accept_from hands back only the connection from the control peer's address, that
 * it stops on a timeout or on Esc, and that connect_bounded reports a refused port. The fixture
 * points the key source at a function that never reports a key and gives the global site a
 * KeyboardObserver. TearDown puts back the silent observer and clears the key source, so later
 * tests start from that state.
 */
#include "transfer/data_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "term/keys.h"

namespace {

// Key sources for set_key_source: no_key reports no key press at all, so waits end only by
// timeout; escape_key returns the Esc code, so a wait ends with DW_ESCAPE.
KeyCode no_key(int) { return 0; }
KeyCode escape_key(int) { return 27; }

// An address of either family from its text, port 0.
sockaddr_storage address_of(const char* text) {
  // Zero-filled, so the port is 0 and unused bytes are clear; the IPv4 and IPv6 views alias this
  // same storage.
  sockaddr_storage a{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
  if (inet_pton(AF_INET, text, &v4->sin_addr) == 1)
    a.ss_family = AF_INET;
  else if (inet_pton(AF_INET6, text, &v6->sin6_addr) == 1)
    a.ss_family = AF_INET6;
  return a;
}

// Connects from the local address to to:port and sends one byte.
void connect_from(const char* local, const char* to, unsigned port, char byte) {
  sockaddr_storage from = address_of(local), target = address_of(to);
  set_address_port(target, port);
  int sock = socket(from.ss_family, SOCK_STREAM, 0);
  bind(sock, reinterpret_cast<sockaddr*>(&from), address_length(from));
  if (connect(sock, reinterpret_cast<sockaddr*>(&target), address_length(target)) == 0) {
    ssize_t n = send(sock, &byte, 1, MSG_NOSIGNAL);
    (void)n;
    char drain;
    // Waiting here delays the second connect_from in the client thread until the listener's side
    // has closed this connection, so the stranger is always dealt with first.
    n = recv(sock, &drain, 1, 0);  // until the far end closes
  }
  close(sock);
}

class DataConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_key_source(&no_key);
    site.observer = &keyboard_;
  }
  void TearDown() override {
    site.observer = &silent_observer;
    set_key_source(nullptr);
  }
  KeyboardObserver keyboard_;
};

}  // namespace

// Port is the fifth number times 256 plus the sixth: (4,1) gives 1025 and (255,255) gives 65535.
// The closing parenthesis is optional and any text may precede the numbers. A parse fails on five
// numbers, an empty field, spaces, a byte over 255, a port of 0 or a number that overflows.
TEST(PasvReply, ParsesOnlyWellFormedReplies) {
  struct Case {
    const char* reply;
    FtpResult result;
    const char* address;
    unsigned port;
  };
  const std::vector<Case> cases = {
      {"227 Entering Passive Mode (10,0,0,1,4,1)", FTP_OK, "10.0.0.1", 1025},
      {"227 Entering Passive Mode (10,0,0,1,4,1", FTP_OK, "10.0.0.1", 1025},
      {"227 =127,0,0,1,255,255", FTP_OK, "127.0.0.1", 65535},
      {"227 (0010,0,0,1,4,1).", FTP_OK, "10.0.0.1", 1025},
      {"227 Entering Passive Mode (10,0,0,1,4)", FTP_FAILED, "", 0},
      {"227 Entering Passive Mode (10,0,0,1,4,", FTP_FAILED, "", 0},
      {"227 Entering Passive Mode (10,0,0,256,4,1)", FTP_FAILED, "", 0},
      {"227 Entering Passive Mode (10,0,0,1,4,1000)", FTP_FAILED, "", 0},
      {"227 (99999999999999999999999,0,0,1,4,1)", FTP_FAILED, "", 0},
      {"227 (10,0,0,1,4,99999999999999999999999)", FTP_FAILED, "", 0},
      {"227 Entering Passive Mode", FTP_FAILED, "", 0},
      {"227 (10,,0,0,1,4,1)", FTP_FAILED, "", 0},
      {"227 (10, 0, 0, 1, 4, 1)", FTP_FAILED, "", 0},
      {"227 (1,2,3,4,0,0)", FTP_FAILED, "", 0},
      {"2271,2,3,4,5,6", FTP_FAILED, "", 0},
      {"227", FTP_FAILED, "", 0},
      {"", FTP_FAILED, "", 0},
  };
  for (const Case& c : cases) {
    unsigned char bytes[4] = {};
    unsigned port = 0;
    EXPECT_EQ(parse_pasv_reply(c.reply, bytes, &port), c.result) << c.reply;
    if (c.result != FTP_OK) continue;
    char text[INET_ADDRSTRLEN];
    // The four bytes are the address in network order; turning them back into dotted text lets
    // leading zeros such as 0010 be seen read as 10.
    inet_ntop(AF_INET, bytes, text, sizeof text);
    EXPECT_STREQ(text, c.address) << c.reply;
    EXPECT_EQ(port, c.port) << c.reply;
  }
}

// Any delimiter character is taken, three before the port and one after, but the same one each
// time. The closing parenthesis is optional. The port must lie between 1 and 65535.
TEST(EpsvReply, ParsesOnlyWellFormedReplies) {
  struct Case {
    const char* reply;
    FtpResult result;
    unsigned port;
  };
  const std::vector<Case> cases = {
      {"229 Entering Extended Passive Mode (|||6446|)", FTP_OK, 6446},
      {"229 (!!!65535!)", FTP_OK, 65535},
      {"229 Entering Extended Passive Mode (|||6446|", FTP_OK, 6446},
      {"229 Entering Extended Passive Mode (|||65536|)", FTP_FAILED, 0},
      {"229 Entering Extended Passive Mode (|||0|)", FTP_FAILED, 0},
      {"229 Entering Extended Passive Mode (||6446|)", FTP_FAILED, 0},
      {"229 Entering Extended Passive Mode (|||6446!)", FTP_FAILED, 0},
      {"229 Entering Extended Passive Mode (|||6446)", FTP_FAILED, 0},
      {"229 Entering Extended Passive Mode (|||)", FTP_FAILED, 0},
      {"229 Entering Extended Passive Mode (1112|)", FTP_FAILED, 0},
      {"229 Entering Extended Passive Mode (   80 )", FTP_FAILED, 0},
      {"229 Entering Extended Passive Mode (|||99999999999999999999|)", FTP_FAILED, 0},
      {"229 Entering Extended Passive Mode", FTP_FAILED, 0},
      {"229 (", FTP_FAILED, 0},
      {"", FTP_FAILED, 0},
  };
  for (const Case& c : cases) {
    unsigned port = 0;
    EXPECT_EQ(parse_epsv_reply(c.reply, &port), c.result) << c.reply;
    if (c.result == FTP_OK) {
      EXPECT_EQ(port, c.port) << c.reply;
    }
  }
}

TEST(EprtArgument, NamesFamilyAddressAndPort) {
  EXPECT_EQ(eprt_argument(address_of("132.235.1.2"), 6275), "|1|132.235.1.2|6275|");
  // Family 1 is IPv4 and 2 is IPv6; the IPv6 address comes back in lowercase, whatever case it was
  // given in.
  EXPECT_EQ(eprt_argument(address_of("1080::8:800:200C:417A"), 5282), "|2|1080::8:800:200c:417a|5282|");
  EXPECT_EQ(eprt_argument(address_of("::1"), 1), "|2|::1|1|");
}

TEST(SiteAddress, SameHostIgnoresPortsAndSeesMappedIpv4) {
  struct Case {
    const char *a, *b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", "127.0.0.1", true},   {"127.0.0.1", "127.0.0.2", false},
      {"::1", "::1", true},               {"::1", "::2", false},
      {"::ffff:127.0.0.1", "127.0.0.1", true}, {"::1", "127.0.0.1", false},
      {"::ffff:127.0.0.1", "::1", false},
  };
  for (const Case& c : cases) {
    sockaddr_storage a = address_of(c.a), b = address_of(c.b);
    // Different ports on the two sides show that same_host compares only the addresses; each pair
    // is also checked in both orders.
    set_address_port(a, 21);
    set_address_port(b, 2121);
    EXPECT_EQ(same_host(a, b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(same_host(b, a), c.same) << c.b << " " << c.a;
  }
  // Addresses that differ only after the fourth group count as one network, and addresses that
  // differ in the fourth group do not; mapped IPv4 addresses never count.
  EXPECT_TRUE(same_ipv6_network(address_of("2001:db8::1"), address_of("2001:db8::ffff:1")));
  EXPECT_FALSE(same_ipv6_network(address_of("2001:db8:0:1::1"), address_of("2001:db8:0:2::1")));
  EXPECT_FALSE(same_ipv6_network(address_of("::ffff:10.0.0.1"), address_of("::ffff:10.0.0.2")));
  EXPECT_TRUE(needs_extended_commands(address_of("::1")));
  EXPECT_FALSE(needs_extended_commands(address_of("::ffff:10.0.0.1")));
  EXPECT_FALSE(needs_extended_commands(address_of("10.0.0.1")));
}

TEST_F(DataConnectionTest, AcceptsOnlyTheControlPeer) {
  // A listener of the control connection's family; the stranger comes first.
  // The IPv6 listener takes IPv4 connections too, as mapped addresses.
  struct Case {
    int family;
    const char *stranger, *server;
  };
  const std::vector<Case> cases = {
      {AF_INET, "127.0.0.2", "127.0.0.1"},
      {AF_INET6, "127.0.0.1", "::1"},
  };
  for (const Case& c : cases) {
    int listener = socket(c.family, SOCK_STREAM, 0);
    unsigned port = 0;
    ASSERT_EQ(open_listener(site, listener, &port), FTP_OK);
    // c is captured by reference; join below ends the thread before the loop moves on to the next
    // case.
    std::thread clients([&c, port] {
      connect_from(c.stranger, "127.0.0.1", port, 'A');
      connect_from(c.server, c.server, port, 'B');
    });
    int data = -1;
    EXPECT_EQ(accept_from(site, listener, address_of(c.server), 10, &data), DW_OK) << c.server;
    char byte = 0;
    EXPECT_EQ(read(data, &byte, 1), 1);
    EXPECT_EQ(byte, 'B') << c.server;
    close(data);
    clients.join();
    close(listener);
  }
}

TEST_F(DataConnectionTest, AcceptWaitEndsOnTimeoutAndEscape) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  unsigned port = 0;
  ASSERT_EQ(open_listener(site, listener, &port), FTP_OK);
  int data = -1;
  // With no key source this wait can end only by timing out; the Esc source then ends a longer
  // wait early. data stays -1 after both waits.
  EXPECT_EQ(accept_from(site, listener, address_of("127.0.0.1"), 1, &data), DW_TIMED_OUT);
  set_key_source(&escape_key);
  EXPECT_EQ(accept_from(site, listener, address_of("127.0.0.1"), 100, &data), DW_ESCAPE);
  EXPECT_EQ(data, -1);
  close(listener);
}

TEST_F(DataConnectionTest, ConnectReportsRefusal) {
  for (const char* host : {"127.0.0.1", "::1"}) {
    sockaddr_storage target = address_of(host);
    int listener = socket(target.ss_family, SOCK_STREAM, 0);
    unsigned port = 0;
    ASSERT_EQ(open_listener(site, listener, &port), FTP_OK);
    set_address_port(target, port);
    int sock = socket(target.ss_family, SOCK_STREAM, 0);
    // A first connection while the listener is open proves the target is right, so the DW_FAILED
    // below comes from refusal alone.
    EXPECT_EQ(connect_bounded(site, sock, target, 5), DW_OK) << host;
    close(sock);
    close(listener);  // nobody listens on that port any more
    sock = socket(target.ss_family, SOCK_STREAM, 0);
    EXPECT_EQ(connect_bounded(site, sock, target, 5), DW_FAILED) << host;
    close(sock);
  }
}
