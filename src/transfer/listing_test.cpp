/*
 * Tests the steps every listing goes through: mapping a server kind to a form, splitting text into
 * lines, marking names cut by a NUL, dropping "." and "..", and the day-first switch. It also
 * checks the month, number, extension and year helpers, the cutter that trims incoming blocks, and
 * the choice of cache slot, which works on the shared site and restores it.
 */
#include "transfer/listing.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "config/messages.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "transfer/listing_test_util.h"

namespace {

// A Unix LIST line up to and including the blank before the name, so each test only appends a
// name.
const std::string kUnixLine = "-rw-r--r--   1 ftp      ftp          1234 Jan  5 12:30 ";

TEST(ListingFrame, FormOfEachServerKind) {
  // The index is the server kind. Kinds 2, 5, 7 and 9 have their own forms; all the others read as
  // Unix.
  const int forms[] = {LISTING_UNIX, LISTING_UNIX, LISTING_OS2, LISTING_UNIX, LISTING_UNIX,
                       LISTING_OS2B, LISTING_UNIX, LISTING_NT, LISTING_UNIX, LISTING_UNISYS};
  for (int kind = 0; kind < 10; ++kind) EXPECT_EQ(listing_form(kind), forms[kind]) << kind;
  std::vector<FileEntry> entries(3);
  // A kind outside 0-9 has no form. read_listing then fails with -1 and leaves the three rows
  // already in entries as they were.
  for (int kind : {-1, 10, INT_MAX}) {
    EXPECT_EQ(listing_form(kind), -1);
    ListingStore store;
    EXPECT_EQ(read_listing(kind, "x\n", "/", listing_test_now(), entries, store), -1);
    EXPECT_EQ(entries.size(), 3u);
  }
}

TEST(ListingFrame, LinesAndLineEnds) {
  struct Case {
    std::string text;
    std::vector<std::string> names;  // after the made-up ".."
  };
  // Any mix of \r and \n ends a line, and empty lines give no rows.
  std::vector<Case> cases = {
      {"", {}},
      {"\r\n\n\r", {}},
      {kUnixLine + "a\r\n", {"a"}},
      {"\n\n" + kUnixLine + "a\r\n\r\n\n" + kUnixLine + "b\n\r" + kUnixLine + "c\r", {"a", "b", "c"}},
      // Text after the last line end is not read.
      {kUnixLine + "a\n" + kUnixLine + "b", {"a"}},
      // Empty lines, one-character lines and Ctrl-Z lines are dropped.
      {"-\n\x1a" + kUnixLine.substr(1) + "z\n" + kUnixLine + "a\n", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text [" + c.text + "]");
    // Kind 1 reads as Unix, and that reader puts a made-up ".." at index 0, so the first server
    // row has index 1.
    std::vector<FileEntry> got = read_with(1, c.text);
    ASSERT_EQ(got.size(), c.names.size() + 1);
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(got[i + 1].name, c.names[i]);
      EXPECT_EQ(got[i + 1].index, static_cast<int>(i + 1));
      EXPECT_EQ(got[i + 1].contents, nullptr);
      EXPECT_EQ(got[i + 1].description, nullptr);
    }
  }
}

// A NUL cuts a name: the row shows the start with a mark and is of no kind,
// so that no command takes it for the file of the shorter name.
TEST(ListingFrame, ANameCutByANulIsMarkedAndOfNoKind) {
  const std::string nul(1, '\0');
  // The mark comes from the message table, so the expected names are built with it rather than
  // spelled out.
  const std::string mark = msg(M_NAME_CUT_MARK);
  struct Case {
    int form;
    std::string text;
    std::vector<std::string> names;  // after ".."
  };
  // A cut ".." or "." keeps its row with the mark and is not dropped as a dot name. In the fourth
  // case the NUL falls inside the rights columns, which leaves no name and drops the line.
  const std::vector<Case> cases = {
      {LISTING_UNIX, kUnixLine + "nul" + nul + "junk\n" + kUnixLine + "nul\n", {"nul" + mark, "nul"}},
      {LISTING_UNIX, kUnixLine + ".." + nul + "x\n" + kUnixLine + "." + nul + "\n", {".." + mark, "." + mark}},
      // No name before the NUL: the line is dropped as one without a name.
      {LISTING_UNIX, kUnixLine + nul + "x\n", {}},
      {LISTING_UNIX, kUnixLine.substr(0, 20) + nul + " 1 Jan  5 12:30 a\n", {}},
      {LISTING_MLSD, "type=file;size=4; nul" + nul + "junk\r\ntype=file;size=5; nul\r\n", {"nul" + mark, "nul"}},
      {LISTING_MLSD, "type=dir;size=0; d" + nul + "\r\n", {"d" + mark}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<FileEntry> got;
    ListingStore& store = test_listing_stores().emplace_back();
    ASSERT_EQ(read_listing_in_form(c.form, c.text, "/pub", listing_test_now(), got, store), 0);
    ASSERT_EQ(got.size(), c.names.size() + 1);
    EXPECT_STREQ(got[0].name, "..");
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(got[i + 1].name, c.names[i]);
      // For a cut name the masked flags must be FE_NAME_CUT alone, so it counts as no file,
      // directory or link. For a whole name they must be FE_FILE alone.
      const int kind = got[i + 1].flags & (FE_NAME_CUT | FE_FILE | FE_DIR | FE_LINK);
      EXPECT_EQ(kind, c.names[i].ends_with(mark) ? FE_NAME_CUT : FE_FILE);
    }
  }
}

// An OS/2 directory row with the given date and name, at the columns read_os2_line uses.
std::string os2_line(const std::string& date, const std::string& name) {
  return at_columns({{17, "0"}, {29, "DIR"}, {35, date}, {46, "14:08"}, {53, name}});
}
std::string nt_line(const std::string& date, const std::string& name) {
  // An NT file row of 1024 bytes, with the size ending in column 37 and the short-year layout.
  return at_columns({{0, date}, {10, "01:59PM"}, {34, "1024"}, {39, name}});
}
std::string os2b_line(const std::string& name) {
  return at_columns({{0, "-rw-rw-"}, {16, "12"}, {19, "Jan 05 12:30"}, {32, name}});
}

// A cut name among day-first dates keeps its place: the dates beside the
// entries stay in step, and every entry knows its row.
TEST(ListingFrame, ACutNameKeepsItsPlaceAmongDayFirstDates) {
  // The 25 in the first row is above 12, so every date reads day-first. "03-04-21" gives day 3 and
  // tm_mon 3, and "05-06-21" gives day 5 and tm_mon 5.
  const std::string text = nt_line("25-12-21", "a") + "\n" + nt_line("03-04-21", std::string("nul") + '\0' + "junk") +
                           "\n" + nt_line("05-06-21", "b") + "\n";
  std::vector<FileEntry> got;
  ListingStore& store = test_listing_stores().emplace_back();
  ASSERT_EQ(read_listing_in_form(LISTING_NT, text, "/pub", listing_test_now(), got, store), 0);
  // Three lines give three rows because this reader adds no ".." of its own, unlike the Unix and
  // MLSD readers.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[1].flags & FE_NAME_CUT);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].index, static_cast<int>(i));
  EXPECT_EQ(got[1].time.tm_mday, 3);
  EXPECT_EQ(got[1].time.tm_mon, 3);
  EXPECT_EQ(got[2].time.tm_mday, 5);
  EXPECT_EQ(got[2].time.tm_mon, 5);
}

// "." is dropped except by the Unisys reader; ".." at a drive root is dropped
// by the fixed-column readers.
TEST(ListingFrame, DotNames) {
  struct Case {
    int kind;
    std::string line;
    const char* path;
    std::size_t count;
  };
  // Kinds 2, 5 and 7 drop "." anywhere, but drop ".." only at a drive root such as "C:/". Under
  // "D:/x", "/pub" or no path at all ".." stays, and "..." is kept.
  std::vector<Case> cases = {
      {2, os2_line("12-18-96", "."), "/pub", 0},
      {2, os2_line("12-18-96", ".."), "/pub", 1},
      {2, os2_line("12-18-96", ".."), "C:/", 0},
      {2, os2_line("12-18-96", "..."), "C:/", 1},
      {5, os2b_line(".."), "C:/", 0},
      {5, os2b_line(".."), "D:/x", 1},
      {5, os2b_line("."), "D:/x", 0},
      {7, nt_line("06-23-97", ".."), "C:/", 0},
      {7, nt_line("06-23-97", ".."), nullptr, 1},
      {7, nt_line("06-23-97", "."), "/", 0},
      {9, ". DATA 1 06/23/97 13:59", "C:/", 1},
      {9, ".. DATA 1 06/23/97 13:59", "C:/", 1},
      // The Unix reader always has its ".." (made up or the server's).
      {1, kUnixLine + "..", "C:/", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(read_with(c.kind, c.line + "\n", c.path).size(), c.count);
  }
}

// One first date field above 12 turns every date of the listing day-first.
TEST(ListingFrame, DayFirstDates) {
  struct Case {
    int kind;
    std::string first, second;
    int mon0, mday0, mon1, mday1;
  };
  // In the second case "23-06-97" turns the listing day-first. The first row's "06-05-97" then
  // reads as 6 May (tm_mon 4) as well, even though it comes before the row that caused the switch.
  std::vector<Case> cases = {
      {7, nt_line("06-05-97", "a"), nt_line("07-08-97", "b"), 5, 5, 6, 8},
      {7, nt_line("06-05-97", "a"), nt_line("23-06-97", "b"), 4, 6, 5, 23},
      {2, os2_line("06-05-97", "a"), os2_line("13-01-97", "b"), 4, 6, 0, 13},
      {9, "A DATA 1 06/05/97 10:00", "B DATA 1 31/12/97 10:00", 4, 6, 11, 31},
      // The second OS/2 form has month names and never switches.
      {5, os2b_line("a"), os2b_line("b"), 0, 5, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " / " + c.second);
    std::vector<FileEntry> got = read_with(c.kind, c.first + "\n" + c.second + "\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].time.tm_mon, c.mon0);
    EXPECT_EQ(got[0].time.tm_mday, c.mday0);
    EXPECT_EQ(got[1].time.tm_mon, c.mon1);
    EXPECT_EQ(got[1].time.tm_mday, c.mday1);
  }
}

TEST(ListingFrame, MonthNames) {
  struct Case {
    const char* field;
    int unix_month, os2b_month;
  };
  // "Ma" could be March or May, and "Jxx" and "A" settle on no month, so these give the second
  // argument. A first letter that starts no month, as in "Xyz", gives 0 even when that argument is
  // 11. Lower-case "jan" still reads as January.
  std::vector<Case> cases = {
      {"Jan", 0, 0}, {"Feb", 1, 1}, {"Mar", 2, 2}, {"Apr", 3, 3}, {"May", 4, 4},
      {"Jun", 5, 5}, {"Jul", 6, 6}, {"Aug", 7, 7}, {"Sep", 8, 8}, {"Oct", 9, 9},
      {"Nov", 10, 10}, {"Dec", 11, 11}, {"F", 1, 1}, {"Ma", 11, 0}, {"Jxx", 11, 0},
      {"Ax", 11, 0}, {"A", 11, 0}, {"jan", 0, 0}, {"Xyz", 0, 0}, {"", 0, 0}, {"\xff", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(month_from_name(c.field, 11), c.unix_month) << c.field;
    EXPECT_EQ(month_from_name(c.field, 0), c.os2b_month) << c.field;
  }
}

TEST(ListingFrame, Helpers) {
  struct Number {
    const char* text;
    std::int64_t value;
  };
  // listing_number skips leading blanks, stops at the first non-digit, reads "-5" as 0 and stops
  // at INT64_MAX on overflow.
  for (const Number& n : std::vector<Number>{{"", 0},
                                             {"  42x", 42},
                                             {"-5", 0},
                                             {"4294967296", 4294967296LL},
                                             {"9223372036854775807", INT64_MAX},
                                             {"9223372036854775808", INT64_MAX},
                                             {"123456789012345678901234567890", INT64_MAX}})
    EXPECT_EQ(listing_number(n.text), n.value) << n.text;
  // listing_size differs where the number is wrong. A minus sign, with or without digits, or a
  // value past INT64_MAX gives SIZE_UNKNOWN rather than a clamped value.
  for (const Number& n : std::vector<Number>{{"", 0},
                                             {"  42x", 42},
                                             {" -5", SIZE_UNKNOWN},
                                             {"-", SIZE_UNKNOWN},
                                             {"9223372036854775807", INT64_MAX},
                                             {"9223372036854775808", SIZE_UNKNOWN},
                                             {"18446744073709551616", SIZE_UNKNOWN}})
    EXPECT_EQ(listing_size(n.text), n.value) << n.text;
  EXPECT_EQ(listing_int("99999999999"), INT_MAX);

  struct Ext {
    const char* name;
    int offset;
  };
  // The offset is just past the last dot, or the name's length when there is no dot. The dot of
  // ".profile" at position 0 does not count, so it gives 8.
  for (const Ext& e : std::vector<Ext>{{"README", 6}, {".profile", 8}, {"a.tar.gz", 6},
                                       {"x.", 2}, {"..", 2}, {"", 0}})
    EXPECT_EQ(ext_offset_of(e.name), e.offset) << e.name;

  // Two-digit years are returned as tm_year values: 70 and 97 stay, while 5 gains 100 and means
  // 2005.
  EXPECT_EQ(two_digit_year(97), 97);
  EXPECT_EQ(two_digit_year(70), 70);
  EXPECT_EQ(two_digit_year(5), 105);

  std::tm t;
  // Every field starts at 7, so the zero sum below proves each field was reset. tm_mday alone
  // becomes 1, the lowest valid day.
  t.tm_sec = t.tm_min = t.tm_hour = t.tm_wday = t.tm_yday = t.tm_isdst = 7;
  t.tm_year = t.tm_mon = t.tm_mday = 7;
  clear_time(t);
  EXPECT_EQ(t.tm_sec + t.tm_min + t.tm_hour + t.tm_mon + t.tm_year + t.tm_wday + t.tm_yday +
                t.tm_isdst, 0);
  EXPECT_EQ(t.tm_mday, 1);
}

// What the cutter keeps of text fed in blocks of block bytes.
std::string cut_in_blocks(const std::string& text, std::size_t block) {
  ListingLineCutter cutter;
  std::string kept;
  for (std::size_t at = 0; at < text.size(); at += block) {
    std::string part = text.substr(at, block);
    // cut works in place on each block and returns how much of it to keep, so what it knows about
    // the current line carries from one call to the next.
    part.resize(cutter.cut(part.data(), part.size()));
    kept += part;
  }
  return kept;
}

TEST(ListingFrame, LongLinesAreCutAndNulDropsTheRestOfItsLine) {
  const std::size_t max = LISTING_TEXT_LINE_MAX;
  const std::string nul(1, '\0');
  struct Case {
    std::string text, kept;
  };
  // A line keeps at most LISTING_TEXT_LINE_MAX bytes before its line end. After a NUL the rest of
  // that line is dropped, but the NUL and the line end stay. With no line end after the NUL, as in
  // the last case, nothing more is kept.
  const std::vector<Case> cases = {
      {"ab\r\ncd\n", "ab\r\ncd\n"},
      {std::string(max, 'x') + "\n", std::string(max, 'x') + "\n"},
      {std::string(max + 1, 'x') + "\nnext\n", std::string(max, 'x') + "\nnext\n"},
      {std::string(3 * max, 'x') + "\r" + std::string(5, 'y'), std::string(max, 'x') + "\ryyyyy"},
      {"ab" + nul + "cd\nef\n", "ab" + nul + "\nef\n"},
      {nul + nul + "x" + nul, nul},
  };
  for (const Case& c : cases) {
    // The cut does not depend on where the blocks end.
    for (std::size_t block : {std::size_t{1}, std::size_t{7}, max + 3, c.text.size() + 1})
      EXPECT_EQ(cut_in_blocks(c.text, block), c.kept) << c.text.size() << " in blocks of " << block;
  }
}

TEST(ListingFrame, CacheSlots) {
  // site is shared by the program, so it is copied here and put back at the end.
  Session saved = site;
  site.cache.reset("");

  // After the reset, -1 adds a new slot and makes it current, which gives count 2 and current slot
  // 1.
  RemoteDir* fresh = listing_slot(site, -1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(site.cache.current_slot(), 1);
  EXPECT_EQ(site.cache.count(), 2);
  EXPECT_EQ(fresh, &site.cache.slot(1));
  EXPECT_EQ(listing_slot(site, 1), &site.cache.slot(1));  // a reload keeps the slot
  EXPECT_EQ(site.cache.count(), 2);

  // The cache is filled until add refuses. After that no new slot can be had, listing_slot returns
  // nullptr and the current slot stays 1.
  while (site.cache.add(RemoteDir{}) > 0) {
  }
  EXPECT_EQ(listing_slot(site, -1), nullptr);
  EXPECT_EQ(site.cache.current_slot(), 1);
  EXPECT_EQ(site.cache.count(), DIR_CACHE_SLOTS);
  site = saved;
}

}  // namespace
