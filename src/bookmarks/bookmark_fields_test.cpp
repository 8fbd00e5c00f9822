/*
 * Checks the bookmark line notation against the field parsers and writers: reading lines into
 * fields and writing them back, rejecting malformed lines, following the default port setting,
 * sorting lines into comments, folders and bookmarks, deciding which bookmarks survive a round
 * trip, and finding a bookmark of the same site. Except in the default-port test, every expected
 * value reads a port-less site as port 21, so the fixture's DefaultPort21 member is in place for
 * each test. Bookmarks are built with make(), which fills only the fields a case names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookmarks/bookmark_store.h"
#include "bookmarks/default_port_test_util.h"
#include "config/settings.h"

namespace {
class BookmarkFieldsTest : public ::testing::Test {
 protected:
  DefaultPort21 port_;
};

// Unnamed fields stay empty, with flags 0, so a case states only the fields it tests.
Bookmark make(std::string host, int port, std::string path, std::string user = "",
              std::string password = "", int flags = 0, std::string description = "") {
  Bookmark b;
  b.host = std::move(host);
  b.port = port;
  b.path = std::move(path);
  b.user = std::move(user);
  b.password = std::move(password);
  b.flags = flags;
  b.description = std::move(description);
  return b;
}
}  // namespace

// Each line must parse, match its expected fields, and be rewritten by bookmark_line() to either
// itself or the given written form.
TEST_F(BookmarkFieldsTest, LinesReadIntoFieldsAndWriteBack) {
  struct Case {
    std::string line;
    Bookmark expected;
    // The expected output of bookmark_line(); an empty value means the input line.
    std::string written;  // empty: the line itself
  };
  const std::string long_path = "/" + std::string(2000, 'p');
  // For "H:pub", parse_site puts a "/" before a path that starts with neither "/", "~" nor a
  // drive, giving /pub on the default port 21, which is written back as "H:/pub".
  const std::vector<Case> cases = {
      {"H:/pub : */*/ : D", make("H", 21, "/pub", "", "", 0, "D"), ""},
      {"H:2121/pub : */*/ : D", make("H", 2121, "/pub", "", "", 0, "D"), ""},
      {"H:2121:pub : */*/ : D", make("H", 2121, "pub", "", "", 0, "D"), ""},
      {"H:pub : */*/ : D", make("H", 21, "/pub", "", "", 0, "D"), "H:/pub : */*/ : D"},
      {"H:~user : */*/ : ", make("H", 21, "~user"), ""},
      {"H:c:/dos : */*/ : ", make("H", 21, "c:/dos"), ""},
      {"H/pub : */*/ : ", make("H", 21, "/pub"), "H:/pub : */*/ : "},
      {"H:21:x/y : */*/ : ", make("H", 21, "x/y"), ""},  // "H:x/y" would read as "/x/y"
      {"H:/ : alice/pa/ss/ : ", make("H", 21, "/", "alice", "pa/ss"), ""},
      {"H:/ : alice/*/F : ", make("H", 21, "/", "alice", "", BOOKMARK_FLAG_F), ""},
      {"H:/ : */secret/xFy : ", make("H", 21, "/", "", "secret", BOOKMARK_FLAG_F),
       "H:/ : */secret/F : "},
      {"   H:/pub   :   u/p/   :   a : b ", make("H", 21, "/pub", "u", "p", 0, "a : b "),
       "H:/pub : u/p/ : a : b "},
      {"[2001:db8::1]:2121/pub : */*/ : six", make("2001:db8::1", 2121, "/pub", "", "", 0, "six"), ""},
      {"[::1]:/ : */*/ : ", make("::1", 21, "/"), ""},
      {"[::1]/pub : */*/ : ", make("::1", 21, "/pub"), "[::1]:/pub : */*/ : "},
      {"H/a:b : */*/ : ", make("H/a", 21, "/b"), "H/a:/b : */*/ : "},
      // Paths that would read as a port or end the site keep the port.
      {"H:21:1abc : */*/ : ", make("H", 21, "1abc"), ""},
      {"H:21:65536x/y : */*/ : ", make("H", 21, "65536x/y"), ""},
      {"H :21: x : */*/ : ", make("H ", 21, " x"), ""},
      {"H :21: : */*/ : ", make("H ", 21, ""), ""},
      {"H:" + long_path + " : */*/ : " + std::string(300, 'd'),
       make("H", 21, long_path, "", "", 0, std::string(127, 'd')),
       "H:" + long_path + " : */*/ : " + std::string(127, 'd')},
      {"H:/ : */*/ : " + std::string(126, 'd') + "\rtail",
       make("H", 21, "/", "", "", 0, std::string(126, 'd')),
       "H:/ : */*/ : " + std::string(126, 'd')},
  };
  for (const Case& c : cases) {
    Bookmark b;
    // ASSERT stops at the first line that fails to parse, so no field checks run on an unfilled
    // bookmark.
    ASSERT_EQ(parse_bookmark_line(c.line, b), 0) << c.line;
    const Bookmark& e = c.expected;
    EXPECT_EQ(b.host, e.host) << c.line;
    EXPECT_EQ(b.port, e.port) << c.line;
    EXPECT_EQ(b.path, e.path) << c.line;
    EXPECT_EQ(b.user, e.user) << c.line;
    EXPECT_EQ(b.password, e.password) << c.line;
    EXPECT_EQ(b.flags, e.flags) << c.line;
    EXPECT_EQ(b.description, e.description) << c.line;
    EXPECT_EQ(bookmark_line(b), c.written.empty() ? c.line : c.written);
  }
}

// Every line must give 1. A port out of range gives SITE_BAD_PORT in parse_site, but
// parse_bookmark_line reports any site failure as 1.
TEST_F(BookmarkFieldsTest, BadEntries) {
  for (const char* line : {
           "H:/pub : u/p : D",      // a single slash
           "H:/pub : up : D",       // no slash
           "H : */*/ : D",          // a site without a path
           "H:2121 : */*/ : D",     // a port and nothing after it
           "H:70000/pub : */*/ : D",  // no such port
           "H:0/pub : */*/ : D",
           "H:21x/pub : */*/ : D",
           "H:/pub */*/ : D",       // no site separator
           "H:/pub : */*/",         // no login separator
           "H:/pub:*/*/:D",
       }) {
    Bookmark b;
    EXPECT_EQ(parse_bookmark_line(line, b), 1) << line;
  }
}

TEST_F(BookmarkFieldsTest, SiteFollowsTheDefaultPortSetting) {
  // The setting decides both which port the short "host:path" form implies when written and which
  // port is assumed when reading it.
  settings.default_port = 2100;
  EXPECT_EQ(format_site("H", "/pub", 2100), "H:/pub");
  EXPECT_EQ(format_site("H", "/pub", 21), "H:21/pub");
  std::string host, path;
  int port = 0;
  ASSERT_EQ(parse_site("H:/pub", host, path, port), 0);
  EXPECT_EQ(port, 2100);
}

// Each case also checks the folder name, which classify writes only for folder lines and which
// otherwise stays empty.
TEST_F(BookmarkFieldsTest, LineKinds) {
  struct Case {
    std::string line;
    BookmarkLineKind kind;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"", LINE_IGNORED, ""},       {"[", LINE_IGNORED, ""},
      {"x", LINE_IGNORED, ""},      {"; [x] H:/ : */*/ :", LINE_IGNORED, ""},
      {"[Linux]", LINE_FOLDER, "Linux"}, {"[a]b] c", LINE_FOLDER, "a]b"},
      {"[open", LINE_FOLDER, "open"}, {"[]", LINE_FOLDER, ""},
      {"H:/ : */*/ :", LINE_BOOKMARK, ""},
      {"[::1]:/ : */*/ :", LINE_BOOKMARK, ""}, {"[::1]", LINE_FOLDER, "::1"},
      {"[Sites : more]", LINE_FOLDER, "Sites : more"},
  };
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(classify_bookmark_line(c.line, name), c.kind) << c.line;
    EXPECT_EQ(name, c.folder) << c.line;
  }
}

// Storable means written, classified as a bookmark and read back with the same host, port, path,
// user and password.
TEST_F(BookmarkFieldsTest, OnlyBookmarksThatReadBackAreStorable) {
  struct Case {
    Bookmark b;
    int storable;
  };
  const std::vector<Case> cases = {
      {make("H", 21, "/pub"), 1},
      {make("H", 2121, "pub", "u", "p/q", BOOKMARK_FLAG_F, " x"), 1},
      {make("H", 2121, "", "u", "p"), 1},
      {make("H", 21, "/a :b"), 1},
      {make("H", 21, "/a : b"), 0},         // " : " ends the site
      {make("H", 21, "/a :"), 0},
      {make("H", 21, "/pub", "a/b"), 0},    // the user ends at the first slash
      {make("H", 21, "/pub", "*"), 0},      // "*" reads back as anonymous
      {make("H", 21, "/pub", "", "*"), 0},
      {make("H", 21, "/pub", "u :x"), 0},
      {make("H", 2121, "/a:b"), 0},         // after a port a colon starts the path
      {make("h:x", 21, "/pub"), 0},
      {make("[H", 21, "/pub"), 0},          // would read as a folder
      {make(";H", 21, "/pub"), 0},          // would read as a comment
      {make(" H", 21, "/pub"), 0},
      {make("H", 21, "/pub "), 0},
      {make("H", 21, "pub"), 1},            // written with its port: no "/" put in front
      {make("H", 0, "/pub"), 0},
      {make("H", 21, "1abc"), 1},
      {make("H", 21, "2/pub"), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bookmark_round_trips(c.b), c.storable) << bookmark_line(c.b);
}

// A match needs the host equal in any case and the same port, user and path. The password and
// description are ignored.
TEST_F(BookmarkFieldsTest, SameSiteNeedsHostPortUserAndDirectory) {
  BookmarkStore store;
  store.folders.push_back({"A", {make("h", 21, "/old"), make("h", 2121, "/pub"),
                                 make("h", 21, "/pub", "bob")}});
  store.folders.push_back({"B", {make("H", 21, "/pub", "", "pw", 0, "first"),
                                 make("h", 21, "/pub", "", "", 0, "second")}});
  struct Case {
    Bookmark b;
    const char* found;  // description of the bookmark found, nullptr for none
  };
  const std::vector<Case> cases = {
      {make("h", 21, "/pub"), "first"},  // host in any case, password aside; the first of two
      {make("h", 21, "/pub", "alice"), nullptr},
      {make("h", 2122, "/pub"), nullptr},
      {make("h", 21, "/pub/"), nullptr},
      {make("other", 21, "/pub"), nullptr},
      {make("h", 2121, "/pub"), ""},
  };
  for (const Case& c : cases) {
    const Bookmark* same = find_same_site(store, c.b);
    if (c.found == nullptr) {
      EXPECT_EQ(same, nullptr) << c.b.host << c.b.port << c.b.path << c.b.user;
    } else {
      // ASSERT, so that a null result is never dereferenced on the next line.
      ASSERT_NE(same, nullptr) << c.b.host << c.b.port << c.b.path << c.b.user;
      EXPECT_EQ(same->description, c.found);
    }
  }
}
