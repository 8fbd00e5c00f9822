/*
 * Checks the text and highlighted stretch from bookmark_row for blank and set descriptions, with
 * and without server info, named logins and a non-default port. The default port is held at 21.
 */
#include "bookmarks/bookmark_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "bookmarks/default_port_test_util.h"

TEST(BookmarkWindowTest, RowTextAndHighlightedStretch) {
  DefaultPort21 port;
  struct Case {
    Bookmark b;
    int show_server_info;
    BookmarkRow row;
  };
  auto make = [](const char* user, int port, const char* description) {
    Bookmark b;
    b.host = "H";
    b.port = port;
    b.path = "/pub";
    b.user = user;
    b.description = description;
    return b;
  };
  // In "D   [H - /pub]", the highlight starts at 1+4 = 5 and covers the 8 columns of "H - /pub".
  const std::vector<Case> cases = {
      {make("", 21, "D"), 1, {"D   [H - /pub]", 5, 8}},
      {make("", 21, "D"), 0, {"D", 0, 0}},
      {make("", 21, ""), 1, {"H - /pub", 0, 8}},
      {make("", 21, "   "), 0, {"H - /pub", 0, 8}},
      {make("", 2121, ""), 1, {"H:2121 - /pub", 0, 13}},
      {make("u", 21, "Desc"), 1, {"Desc   [u@H - /pub]", 8, 10}},
      {make("u", 2121, ""), 0, {"u@H:2121 - /pub", 0, 15}},
  };
  for (const Case& c : cases) {
    BookmarkRow row = bookmark_row(c.b, c.show_server_info);
    EXPECT_EQ(row.text, c.row.text);
    EXPECT_EQ(row.highlight_start, c.row.highlight_start) << row.text;
    EXPECT_EQ(row.highlight_len, c.row.highlight_len) << row.text;
  }
}
