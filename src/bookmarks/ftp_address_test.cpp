/*
 * Checks parse_ftp_address against tables of typed addresses, comparing the returned code and all
 * three outputs, and in one table the implicit-TLS flag as well. The cases expect port 21 wherever
 * none is typed, with the DefaultPort21 fixture member in place, while one test changes
 * settings.default_port to show that the default is read from settings at parse time. Each case
 * copies its text first, since the parser rewrites backslashes in the caller's string.
 */
#include "bookmarks/ftp_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookmarks/default_port_test_util.h"
#include "config/settings.h"

namespace {

class FtpAddressTest : public ::testing::Test {
 protected:
  DefaultPort21 port_;
};

}  // namespace

TEST_F(FtpAddressTest, Addresses) {
  // result is the return code: 1 only for a port that is no number from 1 to 65535, and 0
  // otherwise, even for an empty address.
  struct Case { std::string text, host, path; int port, result; };
  const std::vector<Case> cases = {
      {"ftp://H:2121/pub/incoming", "H", "/pub/incoming", 2121, 0},
      {"H", "H", "", 21, 0},
      {"H:abc", "H", "", 21, 1},  // a mistyped port is no default port
      {"H:0/pub", "H", "/pub", 21, 1},
      {"H:", "H", "", 21, 0},
      {"H/", "H", "/", 21, 0},
      {"ftp.x.org/pub/linux", "ftp.x.org", "/pub/linux", 21, 0},
      {"ftp://ftp.x.org", "ftp.x.org", "", 21, 0},
      {"FTP://H", "FTP", "//H", 21, 0},  // only the lower-case prefix is known
      {"user@H:2121", "user@H", "", 2121, 0},
      {"H\\pub\\x", "H", "/pub/x", 21, 0},
      {"H:21x/pub", "H", "/pub", 21, 1},
      {"H:65535", "H", "", 65535, 0},
      {"H/pub/a:99", "H", "/pub/a:99", 21, 0},  // a colon in the path is no port
      {"H:-5", "H", "", 21, 1},
      {"H:99999", "H", "", 21, 1},
      {"H:1", "H", "", 1, 0},
      {"H:00021/pub", "H", "/pub", 21, 0},
      {"H:65536/pub", "H", "/pub", 21, 1},
      {"H:99999999999999999999999", "H", "", 21, 1},
      {"", "", "", 21, 0},
      {"ftp://", "", "", 21, 0},
      {"ftp:/", "ftp", "/", 21, 0},
      {":2121/pub", "", "/pub", 2121, 0},
      {"/pub", "", "/pub", 21, 0},
      {"ftp://:", "", "", 21, 0},
      // IPv6 addresses: in brackets with a port, or bare without one.
      {"ftp://[::1]:2121/pub", "::1", "/pub", 2121, 0},
      {"[2001:db8::1]", "2001:db8::1", "", 21, 0},
      {"[2001:db8::1]/pub/x", "2001:db8::1", "/pub/x", 21, 0},
      {"[2001:db8::1]:0", "2001:db8::1", "", 21, 1},
      {"[::1]:65536/pub", "::1", "/pub", 21, 1},
      {"[host.example]:2121", "host.example", "", 2121, 0},
      {"2001:db8::1", "2001:db8::1", "", 21, 0},
      {"::1/pub:x", "::1", "/pub:x", 21, 0},
      {"[::1", "[", "", 21, 1},  // no closing bracket: the plain form, ":1" no port
      {"fe80::1:2121", "fe80::1:2121", "", 21, 0},  // a whole IPv6 address
      {"a:b:2121", "a", "", 21, 1},
      {"[fe80::1%eth0]:2121", "fe80::1%eth0", "", 2121, 0},
      // Brackets around anything else are no IPv6 address: the plain form.
      {"[a/b]:2121", "[a", "/b]:2121", 21, 0},
      {"[a:b]:2121/x", "[a", "/x", 21, 1},  // the plain form, whose port "b]:2121" is none
      {":://a@b", "::", "//a@b", 21, 0},  // "::" is an IPv6 address
  };
  // The outputs start at values no case expects, so each case shows that host, path and port are
  // all written, even when the result is empty or the default.
  for (const auto& c : cases) {
    std::string text = c.text;
    std::string host = "old host", path = "old path";
    int port = -7;
    EXPECT_EQ(c.result, parse_ftp_address(text, host, path, port)) << c.text;
    EXPECT_EQ(c.host, host) << c.text;
    EXPECT_EQ(c.path, path) << c.text;
    EXPECT_EQ(c.port, port) << c.text;
  }
}

TEST_F(FtpAddressTest, DefaultPortSettingAndCallerText) {
  // The default is read from settings on each call, so 2100 here replaces the 21 the other cases
  // get.
  settings.default_port = 2100;
  std::string text = "ftp://H\\pub", host, path;
  int port = 0;
  parse_ftp_address(text, host, path, port);
  EXPECT_EQ(2100, port);
  EXPECT_EQ("ftp://H/pub", text);  // backslashes are turned in the caller's text
}

// A 50000-digit port must be rejected with code 1 and the default port, while a host and a path of
// 100000 characters each come back whole.
TEST_F(FtpAddressTest, VeryLongAddress) {
  const std::string long_host(100000, 'h');
  const std::string long_path(100000, 'p');
  std::string text = "ftp://" + long_host + ":" + std::string(50000, '1') + "/" + long_path;
  std::string host, path;
  int port = 0;
  EXPECT_EQ(1, parse_ftp_address(text, host, path, port));
  EXPECT_EQ(long_host, host);
  EXPECT_EQ("/" + long_path, path);
  EXPECT_EQ(21, port);
}

TEST_F(FtpAddressTest, ImplicitTlsAddresses) {
  struct Case { std::string text, host, path; int port; bool tls; };
  const std::vector<Case> cases = {
      {"ftps://H/pub", "H", "/pub", 990, true},
      {"ftps://H:2990", "H", "", 2990, true},
      {"ftps://H:0", "H", "", 990, true},
      {"ftp://H", "H", "", 21, false},
      {"ftp://ftps://H", "ftps", "//H", 21, false},  // one scheme only
      {"FTPS://H", "FTPS", "//H", 21, false},
      {"H", "H", "", 21, false},
  };
  for (const auto& c : cases) {
    std::string text = c.text, host, path;
    int port = 0;
    // The flag starts as the opposite of the expected value, so the test shows the parser both
    // sets and clears it.
    bool tls = !c.tls;
    parse_ftp_address(text, host, path, port, &tls);
    EXPECT_EQ(c.host, host) << c.text;
    EXPECT_EQ(c.path, path) << c.text;
    EXPECT_EQ(c.port, port) << c.text;
    EXPECT_EQ(c.tls, tls) << c.text;
  }
}
