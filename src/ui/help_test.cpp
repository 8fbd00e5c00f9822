/*
 * Runs help_window and show_help on the UiTest pseudo-terminal with scripted keys and records the
 * first text row before each key. One test pages through 50 lines. The other checks that a short
 * page never moves, that a long line is cut at the frame, that the screen underneath comes back,
 * and what the debug log receives.
 */
#include "ui/help.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/debug_log.h"
#include "core/app.h"
#include "term/key_codes.h"
#include "ui/test_ui.h"

namespace {

class HelpTest : public UiTest {
 protected:
  std::vector<std::string> first_rows;  // row 2 before every key, trailing spaces cut
  void SetUp() override {
    UiTest::SetUp();
    before_key = [this] {
      std::string row = row_text(2, 4, screen_cols - 7);
      // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an
      // empty string.
      row.erase(row.find_last_not_of(' ') + 1);
      first_rows.push_back(row);
    };
  }
};

}  // namespace

TEST_F(HelpTest, ScrollsWithinThePage) {
  std::vector<std::string> texts;
  for (int i = 0; i < 50; ++i) texts.push_back("line" + std::to_string(i));
  std::vector<const char*> lines;
  for (const std::string& t : texts) lines.push_back(t.c_str());
  lines.push_back(nullptr);
  // 24 rows: 20 text rows, page size 21, last top 50 - 20 = 30.
  script({KC_END, KC_PGUP, KC_HOME, ' ', KC_UP, KC_PGDN, KC_DOWN, 'x', KC_ESC});
  help_window(lines.data());
  // Each entry is the row before a key: End 30, PgUp 30 - 21 = 9, Home 0, Space 21, Up 20, then
  // PgDn and Down both capped at 30.
  EXPECT_EQ(first_rows, (std::vector<std::string>{"line0", "line30", "line9", "line0", "line21",
                                                  "line20", "line30", "line30", "line30"}));
  EXPECT_EQ(overrun, 0);
}

TEST_F(HelpTest, ShortPageStaysPutAndScreenComesBack) {
  put_text("keep", 4, 10, 20);
  std::string page = "a\n" + std::string(100, 'x') + "\n";
  set_message(M_HLP_MAIN, page.c_str());
  set_message(M_HELP_ESC_TO_EXIT, "ESC");
  std::string title, long_row, empty_row;
  // Keeps the fixture's recorder as outer, so first_rows still fills while the frame rows are
  // read.
  before_key = [&, outer = before_key] {
    outer();
    title = row_text(1, 3, 7);
    long_row = row_text(3, 4, screen_cols - 6);
    empty_row = row_text(4, 4, screen_cols - 7);
  };
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  debug_file = log;
  settings.debug = 1;
  script({KC_DOWN, KC_PGDN, KC_END, KC_ESC});
  show_help(M_HLP_MAIN);
  debug_file = nullptr;
  settings.debug = 0;

  // Three lines are fewer than the text rows, so the last top is 0 and every key leaves "a" on
  // top.
  EXPECT_EQ(first_rows, (std::vector<std::string>(4, "a")));
  EXPECT_EQ(title, "+---ESC");
  EXPECT_EQ(long_row, std::string(screen_cols - 7, 'x') + "|");
  EXPECT_EQ(empty_row, std::string(screen_cols - 7, ' '));  // the empty last line
  EXPECT_EQ(row_text(10, 20, 4), "keep");

  std::rewind(log);
  char buffer[512] = {};
  size_t n = std::fread(buffer, 1, sizeof buffer - 1, log);
  std::fclose(log);
  EXPECT_EQ(std::string(buffer, n),
            "help: displaying [" + page + "]\n\nhelp: 3 lines found\n");
}
