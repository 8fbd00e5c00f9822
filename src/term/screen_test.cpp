/*
 * Tests the character-cell screen layer by drawing on a real curses screen over a 24 x 80
 * pseudo-terminal and reading the cells back through curses. Each fixture test gets a freshly
 * opened PtyScreen and is skipped when no xterm description exists. colours_of turns a cell's
 * colour pair back into foreground, background and bold so that attributes can be compared. The
 * UTF-8 test builds its locale before its screen, so the screen starts in that locale. The death
 * test checks that a terminal without colour ends the process with status 1.
 */
#include "term/screen.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/layers.h"
#include "term/test_pty_screen.h"
#include "term/test_utf8.h"

namespace {

struct Colours {
  short fg, bg;
  bool bold;
  bool operator==(const Colours&) const = default;
};

// Only the pair's two colours and the A_BOLD bit are compared; every other attribute bit is
// ignored.
Colours colours_of(chtype cell) {
  short fg = -1, bg = -1;
  pair_content(static_cast<short>(PAIR_NUMBER(cell)), &fg, &bg);
  return {fg, bg, (cell & A_BOLD) != 0};
}

// Masking with A_CHARTEXT keeps attributes and colour out of every character comparison.
unsigned char char_of(chtype cell) { return static_cast<unsigned char>(cell & A_CHARTEXT); }

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no xterm terminal description";
  }
  PtyScreen pty;
};

}  // namespace

TEST_F(ScreenTest, OpensClearedWithTheSizeOfTheTerminal) {
  int rows, cols;
  get_screen_size(&rows, &cols);
  EXPECT_EQ(rows, 24);
  EXPECT_EQ(cols, 80);
  EXPECT_TRUE(screen_is_open());
  // Leaves text and colour in the bottom-right corner, so the loop after screen_open() proves that
  // reopening clears every cell to white-on-black blanks.
  put_text_attr("junk", 4, 23, 76, 0x4E);
  screen_close();
  EXPECT_FALSE(screen_is_open());
  screen_open();
  for (chtype c : PtyScreen::snapshot()) {
    ASSERT_EQ(char_of(c), ' ');
    ASSERT_EQ(colours_of(c), (Colours{COLOR_WHITE, COLOR_BLACK, false}));
  }
  // curs_set returns the previous visibility, so 0 shows that screen_open() left the cursor
  // hidden.
  EXPECT_EQ(curs_set(0), 0);  // still hidden
}

TEST_F(ScreenTest, CleansCharactersAndComposesAttributes) {
  // Byte mode: controls 0x01 and 0x1F and DEL 0x7F are expected as blanks, while the high bytes
  // 0x80 and 0xFF are kept as they are.
  const char text[] = "\x01\x1f A\x7f\x80\xff~";
  put_text_attr(text, 8, 2, 10, 0x17);
  const std::vector<unsigned char> want = {' ', ' ', ' ', 'A', ' ', 0x80, 0xff, '~'};
  for (int i = 0; i < 8; ++i) {
    const chtype c = PtyScreen::cell_at(2, 10 + i);
    EXPECT_EQ(char_of(c), want[i]) << i;
    EXPECT_EQ(colours_of(c), (Colours{COLOR_WHITE, COLOR_BLUE, false})) << i;
  }
  EXPECT_EQ(std::string(text, 8), "\x01\x1f A\x7f\x80\xff~");  // the caller's text is untouched

  // 0x8F and 0x0F differ only in their top bit, and the non-character bits of the two cells must
  // come out equal, so that bit never reaches curses; 0x8F still shows as bold white on black.
  put_cell_repeat({'x', 0x8F}, 3, 3, 0);
  put_cell_repeat({'y', 0x0F}, 1, 3, 3);
  EXPECT_EQ(PtyScreen::cell_at(3, 2) & ~A_CHARTEXT, PtyScreen::cell_at(3, 3) & ~A_CHARTEXT);
  EXPECT_EQ(colours_of(PtyScreen::cell_at(3, 0)), (Colours{COLOR_WHITE, COLOR_BLACK, true}));
}

TEST_F(ScreenTest, DrawingKeepsAttributesOrCharactersAsAsked) {
  put_text_attr("abcdef", 6, 5, 0, 0x1E);
  const Colours yellow_on_blue{COLOR_YELLOW, COLOR_BLUE, true};

  put_text("XY", 2, 5, 1);             // keeps attributes
  put_char_repeat("#zz", 2, 5, 3);     // first character only, keeps attributes
  put_attr_repeat(0x4F, 2, 5, 4);      // keeps characters
  // Traced: "XY" lands on columns 1-2, '#' repeats on 3-4, and 0x4F recolours 4-5, so only columns
  // 4 and 5 change colour.
  const std::string want = "aXY##f";
  const std::vector<Colours> colours = {yellow_on_blue, yellow_on_blue, yellow_on_blue,
                                        yellow_on_blue, {COLOR_WHITE, COLOR_RED, true},
                                        {COLOR_WHITE, COLOR_RED, true}};
  for (int i = 0; i < 6; ++i) {
    const chtype c = PtyScreen::cell_at(5, i);
    EXPECT_EQ(char_of(c), static_cast<unsigned char>(want[i])) << i;
    EXPECT_EQ(colours_of(c), colours[i]) << i;
  }
  // A tab is a control character, so it is drawn as a blank.
  put_char_repeat("\t", 1, 5, 0);
  EXPECT_EQ(char_of(PtyScreen::cell_at(5, 0)), ' ');

  // Corners are inclusive: rows 7-8 and columns 2-4 are filled, so (8,4) is '+' and (8,5) is not.
  fill_rect(7, 2, 8, 4, {'+', 0x20});
  fill_rect(9, 0, 8, 4, {'!', 0x20});  // top below bottom: nothing
  EXPECT_EQ(char_of(PtyScreen::cell_at(8, 4)), '+');
  EXPECT_EQ(char_of(PtyScreen::cell_at(8, 5)), ' ');
  // Row 9 is still blank, so the call whose top row lies below its bottom row drew nothing.
  EXPECT_EQ(char_of(PtyScreen::cell_at(9, 2)), ' ');
}

TEST_F(ScreenTest, RunsOutsideTheScreenChangeNothingAndTheCursorStays) {
  set_cursor(4, 7);
  const std::vector<chtype> before = PtyScreen::snapshot();
  // Each run begins off the screen or has a negative length or column (column 80, row 24, row -1,
  // length -3, column -2); the equal snapshot shows that none of them is clipped into view.
  put_text_attr("outside", 7, 0, 80, 0x17);
  put_text_attr("outside", 7, 24, 0, 0x17);
  put_cell_repeat({'o', 0x17}, 5, -1, 0);
  put_text("inside", -3, 1, 1);
  put_attr_repeat(0x17, 4, 3, -2);
  EXPECT_EQ(PtyScreen::snapshot(), before);

  // "drawn" from column 75 covers columns 75-79, putting 'n' in the last cell, and the cursor
  // stays at (4,7).
  put_text_attr("drawn", 5, 23, 75, 0x30);  // ends in the bottom-right corner
  int row, col;
  get_cursor(&row, &col);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(col, 7);
  EXPECT_EQ(char_of(PtyScreen::cell_at(23, 79)), 'n');
}

TEST_F(ScreenTest, SaveAndRestoreGiveBackEveryRow) {
  for (int r = 0; r < 24; ++r) {
    const std::string line(80, static_cast<char>('A' + r));
    // Each row gets its own letter and attribute r * 5, so a row put back in the wrong place would
    // not match.
    put_text_attr(line.c_str(), 80, r, 0, static_cast<Attribute>(r * 5));
  }
  const std::vector<chtype> before = PtyScreen::snapshot();
  SavedRect* whole = save_rect(0, 0, 23, 79);
  SavedRect* part = save_rect(10, 5, 12, 9);
  fill_rect(0, 0, 23, 79, {'.', 0x47});
  restore_rect(whole, 0, 0, 23, 79);
  EXPECT_EQ(PtyScreen::snapshot(), before);

  fill_rect(0, 0, 23, 79, {'.', 0x47});
  restore_rect(part, 10, 5, 12, 9);
  // snapshot() is row-major with 80 columns, so the index of (11,6) is 11 * 80 + 6.
  EXPECT_EQ(PtyScreen::cell_at(11, 6), before[11 * 80 + 6]);
  // Column 10 and row 13 lie just outside the saved rows 10-12 and columns 5-9, so they keep the
  // fill.
  EXPECT_EQ(char_of(PtyScreen::cell_at(11, 10)), '.');
  EXPECT_EQ(char_of(PtyScreen::cell_at(13, 6)), '.');

  // A rectangle partly off the screen brings back only what was on it.
  SavedRect* edge = save_rect(22, 78, 25, 81);
  fill_rect(22, 78, 23, 79, {'-', 0x07});
  restore_rect(edge, 22, 78, 25, 81);
  // The saved cells of the edge rectangle came from the fill at the row above, so the corner goes
  // back to '.' rather than '-'.
  EXPECT_EQ(char_of(PtyScreen::cell_at(23, 79)), '.');
  // Restoring a null save must return without drawing or crashing.
  restore_rect(nullptr, 0, 0, 1, 1);
}

TEST_F(ScreenTest, StaleSavesAndHeldScreensDrawNothing) {
  put_text_attr("A", 1, 0, 0, 0x07);
  SavedRect* saved = save_rect(0, 0, 0, 0);
  put_text_attr("B", 1, 0, 0, 0x07);
  next_screen_generation();  // the screen changed size since the save
  restore_rect(saved, 0, 0, 0, 0);
  // The stale save is refused, so the 'B' drawn after it stays.
  EXPECT_EQ(char_of(PtyScreen::cell_at(0, 0)), 'B');

  screen_hold("wider, please");
  // The 13-character notice on 24 x 80 starts at row 24 / 2 = 12 and column (80 - 13) / 2 = 33.
  EXPECT_EQ(char_of(PtyScreen::cell_at(12, 33)), 'w');  // centred on 24 x 80
  put_text_attr("C", 1, 12, 33, 0x07);
  fill_rect(0, 0, 23, 79, {'.', 0x47});
  // While the screen is held, neither text nor fills change the notice.
  EXPECT_EQ(char_of(PtyScreen::cell_at(12, 33)), 'w');
  screen_release();
  put_text_attr("C", 1, 12, 33, 0x07);
  EXPECT_EQ(char_of(PtyScreen::cell_at(12, 33)), 'C');
}

namespace {
// mvwin_wch reads the whole complex character; only its first wide character is returned, so
// combining characters and attributes are dropped.
wchar_t wide_char_at(int row, int col) {
  cchar_t cell{};
  mvwin_wch(stdscr, row, col, &cell);
  wchar_t text[CCHARW_MAX + 1] = {};
  attr_t attrs = 0;
  short pair = 0;
  getcchar(&cell, text, &attrs, &pair, nullptr);
  return text[0];
}
}  // namespace

TEST(ScreenUtf8, DrawsCharactersWholeAndKeepsThemWhole) {
  Utf8Locale utf8;
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  PtyScreen pty;  // started in the UTF-8 locale
  if (!pty.ok()) GTEST_SKIP() << "no xterm terminal description";
  ASSERT_TRUE(utf8_text());
  // a, a wide CJK character, e acute, a broken byte, a control, b
  const std::string text = "a\xe4\xb8\xad\xc3\xa9\xff\x01" "b";
  put_text_attr(text.data(), static_cast<int>(text.size()), 0, 0, 0x1F);
  // The two-column character fills columns 1 and 2, and both read back as it; the broken byte
  // shows as U+FFFD and the control as a blank.
  const std::vector<wchar_t> shown = {L'a', 0x4E2D, 0x4E2D, 0xE9, 0xFFFD, L' ', L'b'};
  for (int col = 0; col < 7; ++col) EXPECT_EQ(wide_char_at(0, col), shown[col]) << col;

  // Column 79 leaves room for one column only, so the two-column character becomes a blank.
  put_text_attr("\xe4\xb8\xad", 3, 1, 79, 0x07);  // no room for two columns
  EXPECT_EQ(wide_char_at(1, 79), L' ');

  // Columns 1-3 cover both halves of the wide character and the accented letter; the characters
  // must survive the recolour.
  put_attr_repeat(0x4E, 3, 0, 1);  // colours change, the characters stay whole
  EXPECT_EQ(wide_char_at(0, 1), 0x4E2D);
  EXPECT_EQ(wide_char_at(0, 3), 0xE9);

  // Saving and restoring the whole row must bring wide and accented characters back unchanged.
  SavedRect* saved = save_rect(0, 0, 0, 79);
  fill_rect(0, 0, 0, 79, {'.', 0x07});
  restore_rect(saved, 0, 0, 0, 79);
  for (int col = 0; col < 7; ++col) EXPECT_EQ(wide_char_at(0, col), shown[col]) << col;
}

TEST(ScreenDeathTest, TerminalWithoutColourEndsTheProgram) {
  // The threadsafe style runs the death test in a freshly started copy of the test program, which
  // suits code that starts threads such as PtyScreen's drain thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT({ PtyScreen mono("vt100"); }, ::testing::ExitedWithCode(1),
              "this terminal does not support colour\n\n");
}
