#include "ftp/login.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "ftp/session.h"
#include "ftp/site_address.h"
#include "ftp/site_memory.h"
#include "ftp/site_test_util.h"
#include "panels/browsing_session.h"
#include "term/keys.h"

namespace {

// Key source installed in SetUp and removed in TearDown; it answers 0 for any argument.
KeyCode no_key(int) { return 0; }

// The port stays 0, so binding the result lets the kernel choose a free port; text that is neither
// IPv4 nor IPv6 leaves the family 0.
sockaddr_storage address_of(const char* text) {
  sockaddr_storage a{};
  if (inet_pton(AF_INET, text, &reinterpret_cast<sockaddr_in&>(a).sin_addr) == 1)
    a.ss_family = AF_INET;
  else if (inet_pton(AF_INET6, text, &reinterpret_cast<sockaddr_in6&>(a).sin6_addr) == 1)
    a.ss_family = AF_INET6;
  return a;
}

// Answers one login on the listener: greeting, USER, SYST, TYPE, FEAT.
void serve_login(int listener) {
  const int client = accept(listener, nullptr, nullptr);
  if (client < 0) return;
  // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE in the test process.
  auto say = [client](const char* line) { return send(client, line, std::strlen(line), MSG_NOSIGNAL); };
  say("220 ready\r\n");
  std::string line;
  char c;
  // Bytes are read one at a time up to each '\n'; the '\r' stays in line, but the prefix checks at
  // position 0 ignore it.
  while (read(client, &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    // USER is answered with 230 at once, so the login needs no PASS.
    if (line.rfind("USER", 0) == 0) say("230 logged in\r\n");
    if (line.rfind("SYST", 0) == 0) say("215 UNIX Type: L8\r\n");
    if (line.rfind("TYPE", 0) == 0) say("200 ok\r\n");
    // The 502 to FEAT is the last reply, so the client must send FEAT last for the thread to
    // finish and join.
    if (line.rfind("FEAT", 0) == 0) {
      say("502 not implemented\r\n");
      break;
    }
    line.clear();
  }
  close(client);
}

class LoginTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    settings.firewall_type = 0;
    settings.login_retry = 0;
    settings.network_timeout = 10;
    settings.use_tls = "no";
    set_key_source(&no_key);
  }
  void TearDown() override {
    set_key_source(nullptr);
    // Cleared so a later test does not dial the addresses this one set.
    site.remote_addresses.clear();
    SiteTest::TearDown();
  }
};

}  // namespace

TEST_F(LoginTest, EachAddressIsTriedInTurn) {
  // The server listens on IPv6 only; the IPv4 address of the same port refuses.
  const int listener = socket(AF_INET6, SOCK_STREAM, 0);
  int only = 1;
  setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
  sockaddr_storage local = address_of("::1");
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&local), address_length(local)), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof local;
  // Reads back the port the kernel chose for the port-0 bind.
  getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
  std::thread server(serve_login, listener);

  site.set_up = 1;
  site.host = "dual.example";
  site.user = "anonymous";
  site.port = static_cast<int>(address_port(local));
  // IPv4 comes first, so the login succeeds only if the refused address is passed over for ::1.
  site.remote_addresses = {address_of("127.0.0.1"), address_of("::1")};
  EXPECT_EQ(OpenControlConnection(site), FTP_OK);
  server.join();
  close(listener);
  EXPECT_TRUE(same_host(site.remote_address, address_of("::1")));
  EXPECT_TRUE(needs_extended_commands(site.local_address));
}

// A new site starts from nothing the last one set or taught; coming back to
// a site (the same user, host and port) gives back what it taught.
TEST_F(LoginTest, ANewSiteStartsCleanAndAnOldOneIsRecalled) {
  // Clears site memory so nothing from an earlier test can be recalled.
  forget_sites();
  const auto taught = [] {
    return site.pipelining_refused && site.enter_alone && site.mlsd_refused && site.list_options_refused;
  };
  const auto clean = [] {
    return !site.pipelining_refused && !site.enter_alone && !site.mlsd_refused && !site.list_options_refused;
  };
  ASSERT_EQ(setup_site(site, "127.0.0.1", "anonymous", "secret", 2121), FTP_OK);
  site.pipelining_refused = site.enter_alone = site.mlsd_refused = site.list_options_refused = true;
  site.server_dir = site.restore_dir = "/pub";
  site.chosen_type = TYPE_ASCII;
  site.login_in_progress = 1;

  struct Case {
    const char* user;
    int port;
    bool recalled;
  };
  // Order matters: the two other sites are set up before the original comes back, so its recall
  // shows the memory outlived them.
  const Case cases[] = {{"anonymous", 2122, false}, {"other", 2121, false}, {"anonymous", 2121, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(setup_site(site, "127.0.0.1", c.user, "secret", c.port), FTP_OK);
    EXPECT_TRUE(c.recalled ? taught() : clean()) << c.user << ":" << c.port;
    // Each setup, recalled or not, drops the directories and the type and login state set above.
    EXPECT_TRUE(site.server_dir.empty() && site.restore_dir.empty()) << c.user << ":" << c.port;
    EXPECT_EQ(site.chosen_type, TYPE_BINARY);
    EXPECT_EQ(site.login_in_progress, 0);
  }
  forget_sites();
}
