/*
 * Checks the text of remote panel rows directly, and checks the drawn panel through
 * refresh_display on a terminal screen that is read back cell by cell. Fixed English messages are
 * installed first, so the expected rows are literal text. The fixture saves and restores the
 * global site, display mode and search around each drawing test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/display.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"
#include "panels/quick_search.h"
#include "panels/refresh.h"
#include "term/colour_pairs.h"
#include "ui/test_ui.h"

namespace {

// These are set as the month messages in order, M_JAN through M_JAN + 11.
const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void set_panel_messages() {
  for (int m = 0; m < 12; m++) set_message(static_cast<MessageId>(M_JAN + m), MONTHS[m]);
  set_message(M_VBAR, "|");
  set_message(M_HBAR, "-");
  set_message(M_STATUS, " %s, %d KB   Type: %s   Marked: %s, %d KB");
  set_message(M_N_FILES1, "%d file");
  set_message(M_N_FILES, "%d files");
  set_message(M_N_DIRS1, "%d directory");
  set_message(M_N_DIRS, "%d directories");
  set_message(M_MARKED_FILES_AND_DIRS, "%s, %s");
  set_message(M_STATUS_BIN, "binary");
  set_message(M_STATUS_ASC, "ASCII");
  set_message(M_NOT_CONNECTED_PANEL, " %s, %d KB   Not connected   Marked: %s, %d KB");
  set_message(M_QUICK_SEARCH, " Search: %s ");
  set_message(M_WELCOME, " Tarn%snot connected.");
}

// The year counts from 1900 and the month from 0, as in struct tm. Every entry is dated the 3rd at
// 14:07, and its raw line is one fixed 39-character line.
FileEntry entry(const char* name, int year, int month, int flags = FE_FILE, std::int64_t size = 5) {
  FileEntry e;
  e.name = name;
  e.ext_offset = ext_offset_of(name);
  e.flags = flags;
  e.size = size;
  e.time.tm_year = year;
  e.time.tm_mon = month;
  e.time.tm_mday = 3;
  e.time.tm_hour = 14;
  e.time.tm_min = 7;
  e.raw_line = "-rw-r--r-- 1 ftp ftp 5 Jan 3 14:07 name";
  return e;
}

// Pads with spaces, or cuts, to width, giving the expected form of a whole screen row.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

TEST(RemoteRowText, ParsedAndRawViews) {
  reset_messages();
  set_panel_messages();
  std::tm now{};
  now.tm_year = 124;  // June 2024
  now.tm_mon = 5;
  struct Case {
    FileEntry e;
    int view, hscroll;
    std::string text;
  };
  const std::vector<Case> cases = {
      {entry("old", 123, 10), VIEW_PARSED, 0, "Nov  3  2023           5 | old"},  // 7 months back
      {entry("recent", 123, 11), VIEW_PARSED, 0, "Dec  3 14:07           5 | recent"},
      {entry("future", 125, 0), VIEW_PARSED, 0, "Jan  3 14:07           5 | future"},
      {entry("far ahead", 125, 6), VIEW_PARSED, 0, "Jul  3  2025           5 | far ahead"},  // 13 months
      {entry("year 9999", 8099, 11), VIEW_PARSED, 0, "Dec  3  9999           5 | year 9999"},
      {entry("name", 124, 5), VIEW_PARSED, 2, "Jun  3 14:07           5 | me"},
      {entry("name", 124, 5), VIEW_PARSED, 4, "Jun  3 14:07           5 | "},
      {entry("name", 124, 5), VIEW_PARSED, 99, "Jun  3 14:07           5 | "},
      {entry("big", 124, 5, FE_FILE, 5000000000), VIEW_PARSED, 0, "Jun  3 14:07 999,999,999 | big"},
      {entry("odd", 124, 13), VIEW_PARSED, 0, "???  3 14:07           5 | odd"},
      // Listed with a year and no time of day: the year, never a made-up 0:00.
      {entry("yearly", 124, 5, FE_FILE | FE_NO_CLOCK), VIEW_PARSED, 0, "Jun  3  2024           5 | yearly"},
      {entry("later", 126, 5, FE_FILE | FE_NO_CLOCK), VIEW_PARSED, 0, "Jun  3  2026           5 | later"},
      {entry("far", 10099, 5, FE_FILE | FE_NO_CLOCK), VIEW_PARSED, 0, "Jun  3  11999           5 | far"},
      {entry("sixties", 69, 5, FE_FILE | FE_NO_CLOCK), VIEW_PARSED, 0, "Jun  3  1969           5 | sixties"},
      {entry("early", 1, 11, FE_FILE | FE_NO_CLOCK), VIEW_PARSED, 0, "Dec  3  1901           5 | early"},
      {entry("..", 0, 0, FE_DIR | FE_NO_DATE, 0), VIEW_PARSED, 0, "                       0 | .."},
      {entry("raw", 124, 5), VIEW_RAW, 0, "-rw-r--r-- 1 ftp ftp 5 Jan 3 14:07 name"},
      {entry("raw", 124, 5), VIEW_RAW, 35, "name"},
      {entry("raw", 124, 5), VIEW_RAW, 39, ""},
      {entry("raw", 124, 5), 3, 0, ""},
  };
  // Raw rows scroll by characters: from character 35 the 39-character raw line is "name", and from
  // 39 it is empty. View 3 is neither raw nor parsed, so it gives an empty row.
  for (const Case& c : cases)
    EXPECT_EQ(remote_row_text(c.e, c.view, c.hscroll, now), c.text) << c.e.name << " " << c.hscroll;

  std::string long_line(3000, 'x');
  FileEntry e = entry("long", 124, 5);
  // raw_line points into long_line, which lives to the end of the test; the raw row is cut to
  // ROW_TEXT_MAX bytes.
  e.raw_line = long_line.c_str();
  EXPECT_EQ(remote_row_text(e, VIEW_RAW, 0, now).size(), 1023u);
  reset_messages();
}

// Each test starts in the remote view with parsed rows, no scroll, descriptions on and no search.
// Its fresh site has a cache holding one empty directory in slot 1, which dir() returns.
class RemotePanelDraw : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A skipped base setup leaves nothing to save, and TearDown then restores nothing.
    if (IsSkipped()) return;
    set_panel_messages();
    saved_site = site;
    saved_mode = display_mode;
    display_mode = DM_REMOTE;
    listing_view = VIEW_PARSED;
    remote_hscroll = 0;
    settings.descriptions_on = 1;
    quick_search.clear();
    site = Session{};
    site.cache.reset("");
    site.cache.add(RemoteDir{});
    site.cache.show(1);
    site.host = "ftp.example.org";
    site.transfer_type = TYPE_BINARY;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      site = saved_site;
      display_mode = saved_mode;
      quick_search.clear();
    }
    UiTest::TearDown();
  }
  RemoteDir& dir() { return site.cache.slot(1); }
  // index and count follow the entry's position, which keeps count equal to the size of entries.
  void add(FileEntry e) {
    e.index = dir().count++;
    dir().entries.push_back(e);
  }
  // pair_at reads the colour pair of a drawn cell, and pair_of gives the pair that an attribute
  // maps to, so the two can be compared.
  static int pair_at(int row, int col) { return PAIR_NUMBER(PtyScreen::cell_at(row, col)); }
  static int pair_of(Attribute a) { return pair_for_attr(colour_pairs, a, init_pair); }

  Session saved_site;
  int saved_mode = 0;
};

// Without a site the file area is blank and the bottom line carries the welcome, while the status
// line still shows zero totals.
TEST_F(RemotePanelDraw, WelcomeWithoutSite) {
  site.set_up = 0;
  refresh_display(REDRAW_ALL);
  EXPECT_EQ(row_text(screen_rows - 1, 0, 26), " Tarn 1.20 not connected. ");
  EXPECT_EQ(row_text(0, 0, 20), " 0 files, 0 KB   Typ");
  EXPECT_EQ(row_text(1, 0, 3), "---");
  EXPECT_EQ(row_text(5, 0, 80), std::string(80, ' '));
}

// Two files count and ".." does not, so 4096 + 2048 bytes give 6 KB; the marked file gives "1
// file, 4 KB". With the cursor on a.txt, its row takes pointer_marked and its description, at
// column 34, takes pointer_desc.
TEST_F(RemotePanelDraw, RowsStatusAndSearch) {
  site.set_up = 1;
  site.connected = 1;
  dir().path = "/pub";
  add(entry("..", 120, 0, FE_DIR, 0));
  FileEntry file = entry("a.txt", 120, 0, FE_FILE | FE_MARKED, 4096);
  file.description = "first file";
  add(file);
  add(entry("b.txt", 120, 0, FE_FILE, 2048));
  dir().cursor = 1;
  quick_search = "a.";
  refresh_display(REDRAW_ALL);
  EXPECT_EQ(row_text(0, 0, 80), padded(" 2 files, 6 KB   Type: binary   Marked: 1 file, 4 KB", 80));
  EXPECT_EQ(row_text(screen_rows - 1, 0, 22), " ftp.example.org:/pub ");
  EXPECT_EQ(row_text(screen_rows - 2, 0, 20), "---- Search: a. ----");
  EXPECT_EQ(row_text(3, 0, 44), "Jan  3  2020       4,096 | a.txt  first file");
  const Colours& c = settings.colours;
  EXPECT_EQ(pair_at(2, 0), pair_of(c.dir));
  EXPECT_EQ(pair_at(3, 0), pair_of(c.pointer_marked));
  EXPECT_EQ(pair_at(3, 34), pair_of(c.pointer_desc));
  // Row 4 holds b.txt and row 5 lies past the listing; both take the plain file colour.
  EXPECT_EQ(pair_at(4, 0), pair_of(c.regular_file));
  EXPECT_EQ(pair_at(5, 0), pair_of(c.regular_file));

  // Fewer files: the shorter status line leaves nothing of the old one.
  dir().entries.pop_back();
  dir().count--;
  // The kept totals are dropped so that the counts follow the shorter listing.
  dir().totals.forget();
  site.chosen_type = TYPE_ASCII;  // the type the user chose, which the header shows
  quick_search.clear();
  // REDRAW_FILES alone also redraws the status line, and the search row turns back to bars.
  refresh_display(REDRAW_FILES);
  EXPECT_EQ(row_text(0, 0, 80), padded(" 1 file, 4 KB   Type: ASCII   Marked: 1 file, 4 KB", 80));
  EXPECT_EQ(row_text(screen_rows - 2, 0, 20), std::string(20, '-'));
  EXPECT_EQ(row_text(4, 0, 80), std::string(80, ' '));
}

// Marked directories are counted apart from files; without a marked file, only the directories are
// named.
TEST_F(RemotePanelDraw, MarkedDirectoriesAreCounted) {
  site.set_up = 1;
  site.connected = 1;
  add(entry("..", 120, 0, FE_DIR, 0));
  add(entry("d1", 120, 0, FE_DIR | FE_MARKED, 0));
  add(entry("d2", 120, 0, FE_DIR | FE_MARKED, 0));
  add(entry("a.txt", 120, 0, FE_FILE, 2048));
  const struct {
    int file_flags;
    bool second_dir_marked;
    const char* marked;
  } cases[] = {
      {FE_FILE, true, "Marked: 2 directories, 0 KB"},
      {FE_FILE | FE_MARKED, false, "Marked: 1 file, 1 directory, 2 KB"},
      {FE_FILE | FE_MARKED, true, "Marked: 1 file, 2 directories, 2 KB"},
  };
  for (const auto& c : cases) {
    dir().entries[3].flags = c.file_flags;
    dir().entries[2].flags = FE_DIR | (c.second_dir_marked ? FE_MARKED : 0);
    // The flags change in place, so the totals are dropped before each draw.
    dir().totals.forget();
    refresh_display(REDRAW_ALL);
    EXPECT_NE(row_text(0, 0, 80).find(c.marked), std::string::npos) << row_text(0, 0, 80);
  }
}

TEST_F(RemotePanelDraw, UnknownViewDrawsBlankRowsWithoutDescriptions) {
  site.set_up = 1;
  FileEntry file = entry("a", 120, 0);
  file.description = "text";
  add(file);
  // For a view number that is neither raw nor parsed, rows come out empty and the description is
  // left out. The only entry is under the cursor, so its row still takes the pointer colour.
  listing_view = 7;
  refresh_display(REDRAW_ALL);
  EXPECT_EQ(row_text(2, 0, 80), std::string(80, ' '));
  EXPECT_EQ(pair_at(2, 0), pair_of(settings.colours.pointer));
  listing_view = VIEW_PARSED;
}

TEST_F(RemotePanelDraw, DescriptionsFollowTheOffsetAndStopAtTheEdge) {
  site.set_up = 1;
  const std::string long_text(100, 'd');
  FileEntry file = entry("a.txt", 120, 0);
  file.raw_line = "raw";
  add(file);
  struct Case {
    const char* description;
    int hscroll, on, view;
    int col;               // where the description starts on the row
    std::string expected;  // from col to the end of the row
  };
  const int cols = screen_cols;
  // The description scrolls along with the name "a.txt". At hscroll 2 the row is 30 columns and
  // "rst file" starts at 32; at 10 or more both are gone, and the row ends at column 27. In the
  // raw view the row is only "raw", with no description after it.
  const std::vector<Case> cases = {
      {"first file", 0, 1, VIEW_PARSED, 34, "first file"},
      {"first file", 2, 1, VIEW_PARSED, 32, "rst file"},
      {"first file", 10, 1, VIEW_PARSED, 29, ""},
      {"first file", 11, 1, VIEW_PARSED, 29, ""},
      {"first file", 0, 0, VIEW_PARSED, 34, ""},
      {"first file", 0, 1, VIEW_RAW, 3, ""},
      {long_text.c_str(), 0, 1, VIEW_PARSED, 34, std::string(cols - 34, 'd')},
  };
  for (const Case& c : cases) {
    dir().entries[0].description = c.description;
    remote_hscroll = c.hscroll;
    settings.descriptions_on = c.on;
    listing_view = c.view;
    refresh_display(REDRAW_ALL);
    std::string want = c.expected;
    // The rest of the row past the description is expected blank.
    want.resize(cols - c.col, ' ');
    EXPECT_EQ(row_text(2, c.col, cols - c.col), want) << c.description << " " << c.hscroll;
  }
  remote_hscroll = 0;
  listing_view = VIEW_PARSED;
}

TEST_F(RemotePanelDraw, AListingKeptFromAClosedConnectionSaysSo) {
  site.set_up = 1;
  // transfer_type is unknown, yet the line shows no type, because a closed connection puts "Not
  // connected" in its place.
  site.connected = 0;
  site.transfer_type = TYPE_UNKNOWN;
  dir().path = "/pub";
  add(entry("a.txt", 120, 0, FE_FILE, 4096));
  refresh_display(REDRAW_ALL);
  EXPECT_EQ(row_text(0, 0, 80), padded(" 1 file, 4 KB   Not connected   Marked: 0 files, 0 KB", 80));
  EXPECT_NE(row_text(2, 0, 80).find("a.txt"), std::string::npos);  // the old listing stays
}
