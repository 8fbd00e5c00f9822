/*
 * Checks dialog_layout against a table of screen sizes and texts, then drives message_box and
 * ask_box with scripted keys under the UiTest fixture and compares the returned answer. A drawing
 * test reads screen rows while the box waits for a key, and checks the screen again after it
 * closes. The last test runs fatal_error in a child process, where it must exit with status 1 and
 * print the formatted text.
 */
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "term/key_codes.h"
#include "ui/test_ui.h"

namespace {

// Builds "0\n1\n...", count lines with no trailing newline; 40 lines is more than a 25-row screen
// can show.
std::string numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "\n" : "") + std::to_string(i);
  return text;
}

}  // namespace

TEST(DialogLayout, SizesAndCentresTheBox) {
  struct Case {
    std::string text, buttons;
    int rows, cols;
    int lines, width, top, left, bottom, right;
  };
  const std::string forty = numbered_lines(40);
  // In every case bottom - top is lines + 3. The 40-line text is cut to 21 lines spanning rows
  // 0..24. 100 characters clamp the width to 78 (cols 0..79). A 30-character label widens the box
  // to 34. A trailing '\n' adds an empty third line.
  const Case cases[] = {
      {"Hi", "OK", 25, 80, 1, 20, 10, 29, 14, 50},
      {forty, "OK", 25, 80, 21, 20, 0, 29, 24, 50},
      {std::string(100, 'x'), "OK", 25, 80, 1, 78, 10, 0, 14, 79},
      {"Hi", std::string(30, 'b'), 25, 80, 1, 34, 10, 22, 14, 57},
      {"a\n" + std::string(40, 'x') + "\n", "OK", 24, 80, 3, 40, 8, 19, 14, 60},
  };
  for (const Case& c : cases) {
    DialogLayout l = dialog_layout(c.text.c_str(), c.buttons.c_str(), c.rows, c.cols);
    EXPECT_EQ(l.lines, c.lines) << c.text;
    EXPECT_EQ(l.width, c.width) << c.text;
    EXPECT_EQ(l.top, c.top) << c.text;
    EXPECT_EQ(l.left, c.left) << c.text;
    EXPECT_EQ(l.bottom, c.bottom) << c.text;
    EXPECT_EQ(l.right, c.right) << c.text;
    EXPECT_EQ(l.button_row, c.bottom - 1) << c.text;
  }
}

TEST(DialogLayout, LaysOutLabelsCentredOneSpaceApart) {
  DialogLayout l = dialog_layout("Hi", "Yes\nNo", 25, 80);
  ASSERT_EQ(l.label_count, 2);
  // "Yes" and "No" plus one space make 6 columns; (20 - 6 - 2) / 2 = 6, so the first label sits at
  // column 37 and "No" at 37 + 3 + 1.
  EXPECT_EQ(l.label_col[0], 29 + 2 + (20 - 6 - 2) / 2);
  EXPECT_EQ(l.label_col[1], l.label_col[0] + 4);
  EXPECT_EQ(l.label_len[1], 2);
}

class DialogTest : public UiTest {};

TEST_F(DialogTest, AnswersByChosenButton) {
  struct Case {
    const char* buttons;  // nullptr: a Yes/No message_box
    std::vector<KeyCode> keys;
    int answer;
  };
  // Enter alone picks the first button. Right and Left wrap around the row: Left from "A" reaches
  // "C". F1 and 'x' leave the choice where it is. ESC answers 0 even after a move.
  const Case cases[] = {
      {nullptr, {KC_ENTER}, 1},
      {nullptr, {KC_RIGHT, KC_ENTER}, 0},
      {nullptr, {KC_ESC}, 0},
      {nullptr, {KC_LEFT, KC_ENTER}, 0},
      {"A\nB\nC", {KC_RIGHT, KC_ENTER}, 2},
      {"A\nB\nC", {KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_ENTER}, 1},
      {"A\nB\nC", {KC_LEFT, KC_ENTER}, 3},
      {"A\nB\nC", {KC_F1, 'x', KC_ENTER}, 1},
      {"A\nB\nC", {KC_RIGHT, KC_ESC}, 0},
  };
  for (const Case& c : cases) {
    script(c.keys);
    // Flags 2 make message_box a Yes/No box; ask_box takes its printf arguments after the button
    // labels.
    int answer = c.buttons ? ask_box(0, "pick %d", c.buttons, 1) : message_box(2, "really?");
    EXPECT_EQ(answer, c.answer) << (c.buttons ? c.buttons : "yes/no") << " " << c.keys.size();
    EXPECT_EQ(overrun, 0);
  }
}

TEST_F(DialogTest, DrawsTheBoxOverTheScreenAndPutsTheScreenBack) {
  // The last check expects these three characters back once the box has closed.
  put_text("XYZ", 3, 11, 30);
  DialogLayout l = dialog_layout("Hi", "OK", screen_rows, screen_cols);
  std::string top, text, separator, buttons;
  // Runs before each key is read, so these rows are captured while the box is still drawn.
  before_key = [&] {
    top = row_text(l.top, l.left, l.width + 2);
    text = row_text(l.top + 1, l.left, 5);
    separator = row_text(l.bottom - 2, l.left, 2);
    buttons = row_text(l.button_row, l.label_col[0], 2);
  };
  script({KC_ENTER});
  EXPECT_EQ(message_box(4, "%s", "Hi"), 1);
  EXPECT_EQ(top, "+" + std::string(20, '-') + "+");
  EXPECT_EQ(text, "|Hi  ");
  // The separator sits two rows above the bottom frame line, just above the button row.
  EXPECT_EQ(separator, "+-");
  EXPECT_EQ(buttons, "OK");
  EXPECT_EQ(row_text(11, 30, 3), "XYZ");
}

TEST(FatalError, WithoutTerminalPrintsTheTextAndEndsWithStatus1) {
  // The regex is matched against what the child writes to stderr.
  EXPECT_EXIT(fatal_error("broken %s %d", "state", 7), ::testing::ExitedWithCode(1),
              "broken state 7");
}
