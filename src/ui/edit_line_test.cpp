/*
 * Tests the line editor by scripting keys through the UiTest fixture. Most edits go through a char
 * buffer, as callers do. The cases cover key effects, recording and browsing history per kind, the
 * history limit, cutting to the buffer, the visible part and scrolling, password display, forms,
 * the bottom entry field and UTF-8 editing. Histories are global, so each test starts with them
 * empty.
 */
#include "ui/edit_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/key_codes.h"
#include "term/test_utf8.h"
#include "ui/test_ui.h"

namespace {

constexpr KeyCode SHIFT_TAB = 271;
constexpr int ROW = 5, COL = 10;

class EditLineTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Resetting every history keeps one test's accepted texts out of another's browsing.
    for (EditHistory& history : edit_histories) history = EditHistory{};
  }

  // Edits text through a char buffer of size bytes, as most callers do.
  int edit(std::string& text, std::vector<KeyCode> keys, int size = 64, int width = 20,
           int flags = 0) {
    script(std::move(keys));
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    // The buffer starts zero-filled, so copying at most size - 1 bytes always leaves a NUL.
    text.copy(buffer.data(), static_cast<size_t>(size - 1));
    int result = edit_line(buffer.data(), size, width, 0x70, ROW, COL, flags);
    text = buffer.data();
    EXPECT_EQ(overrun, 0);
    return result;
  }
};

}  // namespace

TEST_F(EditLineTest, KeysChangeTheText) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<KeyCode> keys;
    int size, flags;
    std::string want;
    int result;
  };
  // Results are 1 cancelled, 2 accepted, 3 next and 4 previous. The first key is the one that
  // replaces or clears, unless it is a key with no use here. A 4-byte buffer holds 3 bytes, so
  // inserting at home drops the last character. Key 0 is skipped by the loop before it reaches the
  // editor, so Right is still the first key and 'd' appends.
  const Case cases[] = {
      {"first letter replaces", "abc", {'x', KC_ENTER}, 64, 0, "x", 2},
      {"moved first, letter appends", "abc", {KC_RIGHT, 'x', KC_ENTER}, 64, 0, "abcx", 2},
      {"first backspace empties", "abc", {KC_BACKSPACE, KC_ENTER}, 64, 0, "", 2},
      {"first delete empties", "abc", {KC_DELETE, KC_ENTER}, 64, 0, "", 2},
      {"delete at home", "abc", {KC_HOME, KC_DELETE, KC_ENTER}, 64, 0, "bc", 2},
      {"backspace mid text", "abc", {KC_LEFT, KC_BACKSPACE, KC_ENTER}, 64, 0, "ac", 2},
      {"DEL byte is backspace", "abc", {KC_END, 127, KC_ENTER}, 64, 0, "ab", 2},
      {"insert in the middle", "abc", {KC_HOME, 'x', KC_ENTER}, 64, 0, "xabc", 2},
      {"overwrite in the middle", "abc", {KC_INSERT, KC_HOME, 'x', KC_ENTER}, 64, 0, "xbc", 2},
      {"overwrite at end grows", "abc", {KC_INSERT, 'x', 'y', KC_ENTER}, 64, 0, "abcxy", 2},
      {"full buffer, end", "abc", {KC_END, 'x', KC_ENTER}, 4, 0, "abc", 2},
      {"full buffer, insert drops last", "abc", {KC_HOME, 'x', KC_ENTER}, 4, 0, "xab", 2},
      {"a key of no use as first key keeps the text", "abc", {KC_F1 + 1, KC_PGUP, KC_ENTER}, 64, 0, "abc", 2},
      {"escape keeps edits", "abc", {KC_HOME, 'x', KC_ESC}, 64, 0, "xabc", 1},
      {"tab without form flag ignored", "abc", {KC_TAB, SHIFT_TAB, KC_ENTER}, 64, 0, "abc", 2},
      {"tab in form", "abc", {KC_TAB}, 64, EF_TAB_ENDS, "abc", 3},
      {"shift-tab in form", "abc", {SHIFT_TAB}, 64, EF_TAB_ENDS, "abc", 4},
      {"unknown key is no key", "abc", {0, KC_RIGHT, 'd', KC_ENTER}, 64, 0, "abcd", 2},
  };
  for (const Case& c : cases) {
    std::string text = c.start;
    EXPECT_EQ(edit(text, c.keys, c.size, 20, c.flags), c.result) << c.name;
    EXPECT_EQ(text, c.want) << c.name;
  }
}

TEST_F(EditLineTest, HistoryRecordsAcceptedTextsNewestFirst) {
  std::string text = "one";
  edit(text, {KC_ENTER});
  text = "two";
  edit(text, {KC_ENTER});
  text = "";
  // The empty, password and cancelled edits that follow leave the history unchanged.
  edit(text, {KC_ENTER});  // empty: not recorded
  text = "secret";
  edit(text, {KC_ENTER}, 64, 20, EF_PASSWORD);  // password: not recorded
  text = "xyz";
  edit(text, {KC_ESC});  // cancelled: not recorded
  EditHistory& history = edit_history_of(0);
  ASSERT_EQ(history.texts, (std::vector<std::string>{"two", "one"}));

  std::vector<std::string> seen;
  before_key = [&] { seen.push_back(row_text(ROW, COL, 3)); };
  text = "cur";
  // Seven captures, one per key: the start, both entries, a third Up stuck at the oldest, back
  // down to "cur", then a Down with nothing left to undo.
  EXPECT_EQ(edit(text, {KC_UP, KC_UP, KC_UP, KC_DOWN, KC_DOWN, KC_DOWN, KC_ENTER}), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"cur", "two", "one", "one", "two", "cur", "cur"}));
  EXPECT_EQ(text, "cur");
  EXPECT_EQ(history.browsing, 0);

  text = "up";
  // After "cur" was accepted the history is {cur, two, one}. Two Ups reach "two", and accepting it
  // moves it to the front.
  edit(text, {KC_UP, KC_UP, KC_ENTER});  // taken from the history: moves to the front, once
  EXPECT_EQ(text, "two");
  EXPECT_EQ(history.texts, (std::vector<std::string>{"two", "cur", "one"}));
}

TEST_F(EditLineTest, HistoryKeepsTheNewestThirtyTexts) {
  std::vector<std::string>& texts = edit_history_of(0).texts;
  // Thirty-one accepted texts, so t1, the oldest, is dropped.
  for (int i = 1; i <= EDIT_HISTORY_MAX + 1; ++i) {
    std::string text = "t" + std::to_string(i);
    edit(text, {KC_ENTER});
  }
  ASSERT_EQ(texts.size(), 30u);
  EXPECT_EQ(texts.front(), "t31");
  EXPECT_EQ(texts.back(), "t2");
}

// Each kind of field browses only its own texts; a raw PASS command is never kept.
TEST_F(EditLineTest, EachKindOfFieldHasItsOwnHistory) {
  // All three PASS-led command texts are refused, whatever their case or leading spaces; SITE HELP
  // is kept.
  const std::pair<int, std::string> accepted[] = {
      {EF_DIRECTORY, "/pub"}, {EF_HOST, "ftp.example.org"}, {EF_FILE, "a.txt"},
      {EF_COMMAND, "SITE HELP"}, {EF_COMMAND, "pass secret"}, {EF_COMMAND, "  Pass x"},
      {EF_COMMAND, "PASSWORD"}, {0, "filter*"},
  };
  for (const auto& [flags, typed] : accepted) {
    std::string text = typed;
    edit(text, {KC_END, KC_ENTER}, 64, 20, flags);
  }
  const std::pair<int, std::vector<std::string>> want[] = {
      {EF_DIRECTORY, {"/pub"}}, {EF_HOST, {"ftp.example.org"}}, {EF_FILE, {"a.txt"}},
      {EF_COMMAND, {"SITE HELP"}}, {0, {"filter*"}},
  };
  for (const auto& [flags, texts] : want) {
    EXPECT_EQ(edit_history_of(flags).texts, texts) << flags;
    std::string text = "x";
    // Each history holds one text, so the second Up does nothing and the field shows that text.
    edit(text, {KC_UP, KC_UP, KC_ENTER}, 64, 20, flags);
    EXPECT_EQ(text, texts.front()) << flags;
  }
}

TEST_F(EditLineTest, HistoryTextIsCutToTheBuffer) {
  edit_history_of(0).texts = {"abcdefgh"};
  std::string text = "x";
  // A 5-byte buffer gives a limit of 4 bytes.
  edit(text, {KC_UP, KC_ENTER}, 5);
  EXPECT_EQ(text, "abcd");
}

TEST_F(EditLineTest, ShowsTheVisiblePartOfTheText) {
  std::vector<std::string> seen;
  // Reads one cell past the 10-column field, which stays blank.
  before_key = [&] { seen.push_back(row_text(ROW, COL, 11)); };
  std::string text = "abcdefghijklmnopqrst";  // longer than the field: cursor at 0
  // After End, offset 15 shows "pqrst" followed by five placeholder cells; Home scrolls back to
  // the start.
  edit(text, {KC_END, KC_HOME, KC_ESC}, 64, 10);
  EXPECT_EQ(seen, (std::vector<std::string>{"abcdefghij ", "pqrst..... ", "abcdefghij "}));

  seen.clear();
  // Blanks the row so cells from the previous edit cannot show through the narrower field.
  put_char_repeat(" ", screen_cols, ROW, 0);
  text = "secretpassword";
  edit(text, {KC_ENTER}, 64, 5, EF_PASSWORD);
  // Fourteen characters in a 5-column field show five stars; "pw" shows two stars and three
  // placeholders.
  EXPECT_EQ(seen, (std::vector<std::string>{"*****      "}));
  text = "pw";
  edit(text, {KC_ENTER}, 64, 5, EF_PASSWORD);
  EXPECT_EQ(seen.back(), "**...      ");
}

TEST_F(EditLineTest, TypingPastTheFieldScrollsByTen) {
  std::string text = "abcdefghij";  // fills the field; cursor after it
  int cursor_col = -1;
  before_key = [&] {
    int row;
    get_cursor(&row, &cursor_col);
  };
  // Right at the end only spends the first key, so 'k' appends. Position 11 then passes width 10,
  // and the view jumps 10 characters, putting the cursor at COL + 1.
  edit(text, {KC_RIGHT, 'k', KC_ENTER}, 64, 10);
  EXPECT_EQ(text, "abcdefghijk");
  EXPECT_EQ(cursor_col, COL + 11 - 10);  // offset moved by 10 after pos passed the width
}

TEST_F(EditLineTest, FormTabsBetweenFieldsAndKeepsEdits) {
  std::vector<char> a(static_cast<size_t>(form_field_size()), '\0');
  std::vector<char> b(a.size(), '\0');
  std::string("old").copy(b.data(), 3);
  char* buffers[] = {a.data(), b.data()};
  const char* prompts[] = {"First", "Second"};

  // 's' replaces the empty first field, and Right then '!' appends to "old". Back in the first
  // field, End spends the first key so 'x' appends. Two Shift-Tabs wrap back to field 0 before
  // Enter.
  script({'s', KC_TAB, KC_RIGHT, '!', KC_TAB, KC_END, 'x', SHIFT_TAB, SHIFT_TAB, KC_ENTER});
  EXPECT_EQ(form_box(2, prompts, buffers), EDIT_ACCEPTED);
  EXPECT_STREQ(a.data(), "sx");
  EXPECT_STREQ(b.data(), "old!");

  // The first key in each field replaces its text. ESC cancels the form but leaves "q" and "r" in
  // the buffers.
  script({'q', KC_TAB, 'r', KC_ESC});
  EXPECT_EQ(form_box(2, prompts, buffers), EDIT_CANCELLED);
  EXPECT_STREQ(a.data(), "q");
  EXPECT_STREQ(b.data(), "r");
  EXPECT_EQ(overrun, 0);
}

TEST_F(EditLineTest, EntryFieldPutsTheScreenBack) {
  // Written on the row the entry field will cover; the last check expects it back.
  put_text("under", 5, screen_rows - 5, 6);
  std::string prompt_row;
  before_key = [&] { prompt_row = row_text(screen_rows - 6, 4, 8); };
  std::string text = "dir";
  script({KC_RIGHT, '/', KC_ENTER});
  EXPECT_EQ(entry_field("Where", text, 128, 0), EDIT_ACCEPTED);
  EXPECT_EQ(text, "dir/");
  // The prompt starts at column 6 on the top frame line, after a corner and one bar.
  EXPECT_EQ(prompt_row, "+-Where-");
  EXPECT_EQ(row_text(screen_rows - 5, 6, 5), "under");
}

TEST_F(EditLineTest, Utf8TextIsEditedByCharacters) {
  Utf8Locale utf8;
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  const std::string e = "\xc3\xa9", wide = "\xe4\xb8\xad";  // é, and a CJK character
  const KeyCode e1 = 0xc3, e2 = 0xa9;                       // é as the terminal sends it
  struct Case {
    const char* name;
    std::string start;
    std::vector<KeyCode> keys;
    int size;
    std::string want;
  };
  // A 4-byte buffer holding "ab" must drop "b" whole to make room for the 2-byte é.
  const Case cases[] = {
      {"typed bytes make one character", "", {e1, e2, 'x', KC_ENTER}, 64, e + "x"},
      {"backspace takes a whole character", "a" + e + wide, {KC_END, KC_BACKSPACE, KC_BACKSPACE, KC_ENTER}, 64, "a"},
      {"delete takes a whole character", "a" + e + wide + "x", {KC_HOME, KC_RIGHT, KC_RIGHT, KC_DELETE, KC_ENTER}, 64, "a" + e + "x"},
      {"left steps over a character", "a" + e, {KC_END, KC_LEFT, 'x', KC_ENTER}, 64, "ax" + e},
      {"overwrite replaces a character", "a" + e + "b", {KC_INSERT, KC_HOME, KC_RIGHT, 'x', KC_ENTER}, 64, "axb"},
      {"a full buffer drops whole characters", "ab", {KC_END, e1, e2, KC_ENTER}, 4, "a" + e},
  };
  for (const Case& c : cases) {
    std::string text = c.start;
    EXPECT_EQ(edit(text, c.keys, c.size), EDIT_ACCEPTED) << c.name;
    EXPECT_EQ(text, c.want) << c.name;
  }

  int cursor_col = -1;
  before_key = [&] {
    int row;
    get_cursor(&row, &cursor_col);
  };
  std::string text = wide + wide + e;
  edit(text, {KC_END, KC_ENTER});
  // Each wide character takes two columns and é one, so the cursor at the end sits 5 columns in.
  EXPECT_EQ(cursor_col, COL + 5);  // two wide characters and one narrow
}
