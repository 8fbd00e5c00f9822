/*
 * Tests the netrc reader on texts written out in full: netrc_find over a table of cases,
 * netrc_holds_password, and netrc_fill filling only the empty parts of a login. SAMPLE packs most
 * of the forms into one text, so each case names the feature it checks.
 */
#include "ftp/netrc.h"

#include <gtest/gtest.h>

namespace {

// Covers a quoted password, an entry spread over lines, an escaped quote, a macro body that hides
// a machine line up to the blank line, a second ftp.example.org entry with another login, an entry
// with no password, comma separators and a trailing default.
constexpr const char* SAMPLE =
    "# private servers\n"
    "machine ftp.example.org login alice password \"two words\" account dept7\n"
    "machine Mirror.Example.org\n"
    "  login bob\n"
    "  password b\\\"ob\n"
    "macdef init\n"
    "machine evil login mallory password macro\n"
    "\n"
    "machine ftp.example.org login carol password c4\n"
    "machine nopass login dave\n"
    "machine,commas,login,erin,password,e5\n"
    "default login anonymous password guest@example.org\n";

// found is the expected return; login, password and account are expected afterwards and stay ""
// when nothing matched.
struct Case {
  const char* name;
  const char* text;
  const char* host;
  const char* user;
  int found;
  const char* login;
  const char* password;
  const char* account;
};

// In the truncated case "login" has no value, so the entry is found with empty fields; a quote
// left open runs to the end of the text.
const Case CASES[] = {
    {"quoted password and account", SAMPLE, "ftp.example.org", "", 1, "alice", "two words", "dept7"},
    {"host letter case aside", SAMPLE, "FTP.EXAMPLE.ORG", "", 1, "alice", "two words", "dept7"},
    {"a named user picks its entry", SAMPLE, "ftp.example.org", "carol", 1, "carol", "c4", ""},
    {"entries over several lines, escaped quote", SAMPLE, "mirror.example.org", "", 1, "bob",
     "b\"ob", ""},
    {"a macro body hides its words", SAMPLE, "evil", "", 1, "anonymous", "guest@example.org", ""},
    {"missing password", SAMPLE, "nopass", "", 1, "dave", "", ""},
    {"commas separate too", SAMPLE, "commas", "", 1, "erin", "e5", ""},
    {"unknown host takes default", SAMPLE, "other.host", "", 1, "anonymous", "guest@example.org",
     ""},
    {"default skipped for another user", SAMPLE, "other.host", "zed", 0, "", "", ""},
    {"entry without login fits any user", "machine h password p\n", "h", "zed", 1, "", "p", ""},
    {"comment is no entry", "# machine h login x password y\n", "h", "", 0, "", "", ""},
    {"empty file", "", "h", "", 0, "", "", ""},
    {"truncated entry", "machine h login", "h", "", 1, "", "", ""},
    {"unterminated quote", "machine h login \"a b", "h", "", 1, "a b", "", ""},
    {"machine before default wins wherever default is", "default login d\nmachine h login m\n",
     "h", "", 1, "m", "", ""},
};

TEST(Netrc, FindsTheEntryForAHost) {
  for (const Case& c : CASES) {
    NetrcEntry entry;
    // entry is compared even when nothing is found: netrc_find writes it only on a match, so it
    // must stay empty.
    EXPECT_EQ(c.found, netrc_find(c.text, c.host, c.user, entry)) << c.name;
    EXPECT_EQ(c.login, entry.login) << c.name;
    EXPECT_EQ(c.password, entry.password) << c.name;
    EXPECT_EQ(c.account, entry.account) << c.name;
  }
}

TEST(Netrc, KnowsWhetherAPasswordIsHeld) {
  EXPECT_TRUE(netrc_holds_password(SAMPLE));
  // The only password is inside the macro body, which is skipped up to the blank line.
  EXPECT_FALSE(netrc_holds_password("machine h login x\nmacdef m\npassword inside\n\n"));
  EXPECT_FALSE(netrc_holds_password(""));
}

// The last two rows give 0: dave's entry has no password, and zed neither has an entry for
// ftp.example.org nor fits the default, whose login is anonymous.
TEST(Netrc, FillsOnlyWhatALoginLacks) {
  struct Fill {
    const char* host;
    const char* user;
    const char* password;
    int used;
    const char* user_after;
    const char* password_after;
  } fills[] = {
      {"ftp.example.org", "", "", 1, "alice", "two words"},
      {"ftp.example.org", "carol", "", 1, "carol", "c4"},
      {"ftp.example.org", "carol", "typed", 0, "carol", "typed"},
      {"nopass", "", "", 1, "dave", ""},
      {"nopass", "dave", "", 0, "dave", ""},
      {"ftp.example.org", "zed", "", 0, "zed", ""},
  };
  for (const Fill& f : fills) {
    std::string user = f.user, password = f.password;
    EXPECT_EQ(f.used, netrc_fill(SAMPLE, f.host, user, password)) << f.host << " " << f.user;
    EXPECT_EQ(f.user_after, user) << f.host << " " << f.user;
    EXPECT_EQ(f.password_after, password) << f.host << " " << f.user;
  }
  // A file without a default and without the host gives nothing.
  std::string user, password;
  // No default and no entry for z, so nothing is filled and user stays empty.
  EXPECT_EQ(0, netrc_fill("machine a login b password c", "z", user, password));
  EXPECT_EQ("", user);
}

}  // namespace
