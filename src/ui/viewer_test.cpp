/*
 * Tests the text viewer on the pseudo-terminal screen: expand_tabs alone, the page and last-top
 * arithmetic of make_viewer, and then whole viewings driven by scripted keys. Before each key the
 * ViewerTest fixture records the first text row and the status joined by '#', so each expected
 * list reads as the screen seen when each key arrives. Edit histories are reset before and after
 * each test so no prompt entries carry over. Lines keeps the strings together with their pointers,
 * because the viewer holds only the pointers.
 */
#include "ui/viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "term/key_codes.h"
#include "ui/edit_line.h"
#include "ui/test_ui.h"
#include "ui/viewer_state.h"

namespace {

// These key codes repeat those of viewer_keys.cpp, where they are private. They must match for the
// scripts to reach the intended actions.
constexpr KeyCode CTRL_F = 6, CTRL_G = 7, CTRL_W = 23;
constexpr KeyCode F2 = KC_F1 + 1, F7 = KC_F1 + 6, SHIFT_F7 = KC_SHIFT_F1 + 6;
constexpr KeyCode CTRL_LEFT = 371, CTRL_RIGHT = 372;

std::string trimmed(std::string text) {
  // On an all-blank row npos + 1 wraps to 0, so the result is empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string stripped(std::string text) {
  text = trimmed(text);
  // Strips leading blanks after the trailing ones. The status field starts with a blank.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::vector<KeyCode> typed(const std::string& text) {
  return std::vector<KeyCode>(text.begin(), text.end());
}

// Joins key lists so a script can mix single keys with typed text.
std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Keeps only the colour and bold bits, so two cells compare by their look and not by their
// character.
chtype colour_of(int row, int col) { return PtyScreen::cell_at(row, col) & (A_COLOR | A_BOLD); }

// Views text through view_buffer; the line table stays valid for the test.
struct Lines {
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  // pointers point into the strings in texts, so texts must not be changed after construction.
  explicit Lines(std::vector<std::string> t) : texts(std::move(t)) {
    for (const std::string& s : texts) pointers.push_back(s.c_str());
  }
  int count() const { return static_cast<int>(pointers.size()); }
};

Lines numbered(int count, const std::string& prefix = "line") {
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(prefix + std::to_string(i));
  return Lines(texts);
}

class ViewerTest : public UiTest {
 protected:
  // Before every key: the first text row and the status, trailing spaces cut.
  std::vector<std::string> seen;

  void SetUp() override {
    UiTest::SetUp();
    // Edit histories are cleared so that a prompt in one test does not offer entries typed in
    // another.
    for (EditHistory& history : edit_histories) history = EditHistory{};
    before_key = [this] {
      // Row 1 is the first text row. The status starts at column 50, after the 50-column title
      // field.
      seen.push_back(trimmed(row_text(1, 0, screen_cols)) + "#" +
                     stripped(row_text(0, 50, screen_cols - 50)));
    };
  }

  void TearDown() override {
    for (EditHistory& history : edit_histories) history = EditHistory{};
    UiTest::TearDown();
  }

  static bool screen_shows(const std::string& text) {
    // Scans every row, so a message box is found wherever it is placed.
    for (int row = 0; row < screen_rows; ++row)
      if (row_text(row, 0, screen_cols).find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace

TEST(ExpandTabs, WidensToTheNextStop) {
  // With stops every 8 columns, a tab fills to the next stop. At column 8 that is a full 8 blanks,
  // and "a\t\tb" gets 7 + 8 = 15.
  const std::pair<const char*, std::string> cases[] = {
      {"abc\tx", "abc     x"},
      {"\t", std::string(8, ' ')},
      {"abcdefgh\tx", "abcdefgh" + std::string(8, ' ') + "x"},
      {"a\t\tb", "a" + std::string(15, ' ') + "b"},
      {"no tabs", "no tabs"},
      {"", ""},
  };
  std::string out = "left over from before";
  for (const auto& [line, expanded] : cases) {
    expand_tabs(line, out);
    EXPECT_EQ(out, expanded) << line;
    // A limit keeps at least that many characters of the same text.
    expand_tabs(line, out, 3);
    // The limit stops the loop once 3 columns are reached, but a tab can overshoot it: "\t" still
    // gives 8 blanks. So the check compares against a prefix of the result's own length, at least
    // 3.
    EXPECT_EQ(out, expanded.substr(0, std::max<std::size_t>(out.size(), 3))) << line;
  }
}

TEST(ViewerState, PageAndLastTopFollowTheScreen) {
  const struct {
    int count, rows, page, last_top;
  } cases[] = {{3, 25, 23, 0},    {22, 25, 23, 0},   {23, 25, 23, 0},
               {24, 25, 23, 1},   {100, 25, 23, 77}, {100, 24, 22, 78}};
  for (const auto& c : cases) {
    Viewer v = make_viewer(nullptr, c.count, c.rows);
    EXPECT_EQ(v.page, c.page) << c.count << "x" << c.rows;
    EXPECT_EQ(v.last_top, c.last_top) << c.count << "x" << c.rows;
  }
}

TEST_F(ViewerTest, MovementKeysStayWithinTheText) {
  // 24 rows: 23 text rows, page 22, last top 30 + 1 - 23 = 8 (the end mark last).
  Lines text = numbered(30);
  // Down 1, End 8, Down stays, PgUp 0, PgDn 8, Up 7. Then Right shifts 1, '>' 11, Home resets,
  // Ctrl-Right 10, Left 9, Ctrl-Left is clamped at 0, Left stays at 0, and 'x' is ignored.
  script({KC_DOWN, KC_END, KC_DOWN, KC_PGUP, KC_PGDN, KC_UP, KC_RIGHT, '>', KC_HOME, CTRL_RIGHT,
          KC_LEFT, CTRL_LEFT, KC_LEFT, 'x', KC_ESC});
  text_viewer(text.pointers.data(), text.count(), "title");
  // The status shows min(top + 23, 30) over the count. From top 7 it still shows 30, and at shift
  // 11 the five-character line shows nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "line0#| 23/30 +0", "line1#| 24/30 +0", "line8#| 30/30 +0",
                      "line8#| 30/30 +0", "line0#| 23/30 +0", "line8#| 30/30 +0",
                      "line7#| 30/30 +0", "ine7#| 30/30 +1", "#| 30/30 +11", "line0#| 23/30 +0",
                      "#| 23/30 +10", "#| 23/30 +9", "line0#| 23/30 +0", "line0#| 23/30 +0",
                      "line0#| 23/30 +0"}));
  EXPECT_EQ(overrun, 0);
}

TEST_F(ViewerTest, ShortTextNeverScrolls) {
  // Three lines with a last top of 0: PgDn, End and Down all leave "a" on top.
  script({KC_PGDN, KC_END, KC_DOWN, KC_ESC});
  view_buffer("a\nb\nc", 5, "t");
  EXPECT_EQ(seen, std::vector<std::string>(4, "a#| 3/3 +0"));
}

TEST_F(ViewerTest, ShiftStopsAt256) {
  // A line far wider than any fixed work area, with tabs to widen it further.
  std::string wide;
  // 3000 letters, then a tab and "end": only the first 256 + 80 columns need expanding for any
  // shift.
  for (int i = 0; i < 3000; ++i) wide += static_cast<char>('a' + i % 26);
  wide += "\tend";
  Lines text({wide});
  std::vector<KeyCode> keys(26, '>');
  keys = keys + std::vector<KeyCode>{KC_RIGHT, KC_LEFT, KC_HOME, KC_RIGHT, KC_RIGHT, KC_RIGHT,
                                     KC_RIGHT, KC_RIGHT, '<', KC_ESC};
  script(keys);
  text_viewer(text.pointers.data(), text.count(), "t");
  ASSERT_EQ(seen.size(), 36u);
  // After 25 presses of '>' the shift is 250, and the row shows 80 columns from there.
  EXPECT_EQ(seen[25], wide.substr(250, 80) + "#| 1/1 +250");
  EXPECT_EQ(seen[26], wide.substr(256, 80) + "#| 1/1 +256");
  EXPECT_EQ(seen[27], seen[26]);  // Right at 256
  // seen[27] is after the Right press at 256, which does nothing. seen[28] follows Left, which
  // gives 255. Home then resets the shift, five Rights give 5, and '<' is clamped at 0.
  EXPECT_EQ(seen[28], wide.substr(255, 80) + "#| 1/1 +255");
  EXPECT_EQ(seen[34], wide.substr(5, 80) + "#| 1/1 +5");
  EXPECT_EQ(seen[35], wide.substr(0, 80) + "#| 1/1 +0");  // < at 5
}

// A line break ends a line and starts none; the end of the text is marked.
TEST_F(ViewerTest, LineBreaksAndNulBytes) {
  // The cases expect CR, LF, CRLF and LFCR each to count as one break, NUL bytes to show as
  // blanks, and empty text to show no lines.
  set_message(M_VIEWER_END_MARK, "END-MARK");
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"one\r\ntwo", {"one", "two"}},
      {"one\n\rtwo\n", {"one", "two"}},
      {"hello\n", {"hello"}},
      {"a\n\n", {"a", ""}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {std::string("x\0y\0", 4), {"x y"}},
      {"", {}},
      {"tab\there", {"tab     here"}},
  };
  for (const auto& [data, rows] : cases) {
    std::vector<std::string> shown;
    std::string status;
    before_key = [&] {
      // Reads the text rows plus one more for the end mark.
      for (int r = 1; r <= static_cast<int>(rows.size()) + 1; ++r)
        shown.push_back(trimmed(row_text(r, 0, screen_cols)));
      status = stripped(row_text(0, 50, 30));
    };
    // The text is shorter than the screen, so End keeps the top at 0.
    script({KC_END, KC_ESC});  // End keeps the text where it is
    view_buffer(data.data(), data.size(), "t");
    std::vector<std::string> expected = rows;
    expected.push_back("END-MARK");
    const std::vector<std::string> once = expected;
    // The rows are captured before End and again before ESC, so the expected rows appear twice.
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(shown, expected) << data;
    std::string n = std::to_string(rows.size());
    // With every line on screen the status shows count/count, since min(top + rows - 1, count) is
    // count.
    EXPECT_EQ(status, "| " + n + "/" + n + " +0") << data;
  }
}

TEST_F(ViewerTest, SearchStartsBelowTheTopLineAndMarksTheText) {
  // 50 lines, last top 28; the needle on lines 0, 5, 20 and 40.
  std::vector<std::string> texts;
  for (int i = 0; i < 50; ++i)
    texts.push_back(i % 5 == 0 && (i == 0 || i == 5 || i == 20 || i == 40)
                        ? "\tline" + std::to_string(i) + " needle, needle"
                        : "line" + std::to_string(i));
  Lines text(texts);
  chtype plain = 0, found_first = 0, found_last = 0, after = 0, second = 0;
  before_key = [&, outer = before_key] {
    outer();
    if (seen.size() != 9) return;  // after the first search
    plain = colour_of(1, 8);        // "l" of "line5", after the widened tab
    found_first = colour_of(1, 14);
    // The tab widens to 8 blanks, so "line5" starts at column 8. The first "needle" covers columns
    // 14 to 19, a comma sits at 20, and the second "needle" starts at 22.
    found_last = colour_of(1, 19);
    after = colour_of(1, 20);
    second = colour_of(1, 22);
  };
  // Ctrl-F and Enter find 5. Ctrl-G finds 20, then 40 shown as 28, then 40 again. Home, then
  // Shift-F7 finds 5. The F7 text matches no line, so nothing moves. A final Ctrl-F is cancelled
  // with ESC.
  script(std::vector<KeyCode>{CTRL_F} + typed("needle") +
         std::vector<KeyCode>{KC_ENTER, CTRL_G, CTRL_G, CTRL_G, KC_HOME, SHIFT_F7, F7} +
         typed("nothing") + std::vector<KeyCode>{KC_ENTER, CTRL_G, CTRL_F, KC_ESC, KC_ESC});
  text_viewer(text.pointers.data(), text.count(), "t");
  const std::string l5 = "        line5 needle, needle#| 28/50 +0";
  const std::string l20 = "        line20 needle, needle#| 43/50 +0";
  const std::string l28 = "line28#| 50/50 +0";
  ASSERT_EQ(seen.size(), 26u);
  EXPECT_EQ(seen[8], l5);    // from line 1 on, not the top line 0
  EXPECT_EQ(seen[9], l20);
  EXPECT_EQ(seen[10], l28);  // line 40 found, top kept at the last top
  EXPECT_EQ(seen[11], l28);
  EXPECT_EQ(seen[13], l5);   // shift-f7 from the top
  EXPECT_EQ(seen[22], l5);   // no line holds the text: nothing moves
  EXPECT_EQ(seen[23], l5);
  EXPECT_EQ(seen.back(), l5);  // cancelled prompt
  EXPECT_NE(found_first, plain);
  EXPECT_EQ(found_last, found_first);
  EXPECT_EQ(after, plain);
  EXPECT_EQ(second, plain);  // only the first occurrence on a row
  EXPECT_EQ(overrun, 0);
}

TEST_F(ViewerTest, SaveWritesEveryLineOrReportsTheName) {
  char pattern[] = "/tmp/tarn_viewer_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  set_message(M_FILE_SAVED, "SAVED-OK");
  set_message(M_CANNOT_OPEN, "NO-WRITE %s!");
  {
    std::ofstream old(dir + "/old.txt");
    old << std::string(500, 'o');
  }
  // The text holds a tab, CRLF and a NUL. The saved file keeps the tab as it is, ends each line
  // with "\n" and has a blank in place of the NUL.
  const std::string data = std::string("a\tb\r\nc\0d\n", 9);
  const std::string saved_text = "a\tb\nc d\n";
  const struct {
    std::string path;
    KeyCode key;
    bool saved;
  } cases[] = {
      {dir + "/new.txt", F2, true},
      {dir + "/old.txt", CTRL_W, true},  // overwritten, not appended to
      {dir + "/missing/x.txt", F2, false},
      {dir, F2, false},
      {"/dev/full", CTRL_W, false},  // every write fails
  };
  for (const auto& c : cases) {
    bool saved_box = false, failed_box = false;
    before_key = [&] {
      saved_box = saved_box || screen_shows("SAVED-OK");
      failed_box = failed_box || screen_shows("NO-WRITE " + c.path + "!");
    };
    // The first Enter accepts the name, the second closes the message box, and ESC leaves the
    // viewer.
    script(std::vector<KeyCode>{c.key} + typed(c.path) +
           std::vector<KeyCode>{KC_ENTER, KC_ENTER, KC_ESC});
    view_buffer(data.data(), data.size(), "t");
    EXPECT_EQ(saved_box, c.saved) << c.path;
    EXPECT_EQ(failed_box, !c.saved) << c.path;
    EXPECT_EQ(overrun, 0) << c.path;
    if (c.saved) {
      std::ifstream in(c.path);
      std::stringstream content;
      content << in.rdbuf();
      EXPECT_EQ(content.str(), saved_text) << c.path;
    }
  }
  bool any_box = false;
  before_key = [&] { any_box = any_box || screen_shows("SAVED-OK") || screen_shows("NO-WRITE"); };
  script({F2, 'z', KC_ESC, KC_ESC});  // a cancelled prompt writes nothing
  view_buffer("x", 1, "t");
  EXPECT_FALSE(any_box);
  struct stat st;
  EXPECT_NE(stat((dir + "/z").c_str(), &st), 0);
  // Removes the temporary directory and all it holds.
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST_F(ViewerTest, HeaderHelpAndTheScreenUnderneath) {
  put_text("keep", 4, 10, 20);
  set_message(M_HLP_VIEWER, "VIEWER-HELP");
  int help_shown = 0;
  std::string header;
  chtype header_colour = 0, text_colour = 0;
  before_key = [&] {
    if (screen_shows("VIEWER-HELP")) ++help_shown;
    header = row_text(0, 0, screen_cols);
    header_colour = colour_of(0, 0);
    text_colour = colour_of(1, 0);
  };
  // A 55-character title: only its first 50 characters fit before the status at column 50.
  const std::string title = std::string(45, 'T') + "0123456789";
  // '?' and F1 each open the help page, whose ESC closes only the help. The last ESC leaves the
  // viewer.
  script({'?', KC_ESC, KC_F1, KC_ESC, KC_ESC});
  view_buffer("x", 1, title.c_str());
  // help_shown counts the keys read while help was on screen: one ESC for each opening.
  EXPECT_EQ(help_shown, 2);
  EXPECT_EQ(trimmed(header), title.substr(0, 50) + " | 1/1 +0");
  EXPECT_NE(header_colour, text_colour);
  // The text put at row 10 before viewing comes back once the viewer restores the saved screen.
  EXPECT_EQ(row_text(10, 20, 4), "keep");
  EXPECT_EQ(overrun, 0);
}
