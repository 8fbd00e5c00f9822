/*
 * Tests the ordering of listing entries. compare_entries is checked sign by sign over modes and
 * directions, and the time key field by field. sort_entries is run over whole listings and
 * compared against std::stable_sort of full entries. The remote-panel helpers are checked as they
 * sort the shown directory and move the cursor to a named entry. Entries are built from short rows
 * by make, which also sets the extension offset from the name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"

namespace {

// One listing line in brief: the flags are FE_DIR or FE_FILE, and index is the listing position
// that SORT_NONE orders by.
struct Row {
  const char* name;
  int flags;
  std::int64_t size;
  int year;  // years since 1900; the month is January
  int index;
};

FileEntry make(const Row& s) {
  FileEntry e;
  e.name = s.name;
  e.ext_offset = ext_offset_of(s.name);
  e.flags = s.flags;
  e.size = s.size;
  e.time.tm_year = s.year;
  e.time.tm_mday = 1;
  e.index = s.index;
  return e;
}

// Only the sign of a compare_entries result is tested, so results reduce to -1, 0 or 1; for
// example, sign(-7) is -1.
int sign(int v) { return (v > 0) - (v < 0); }

// The rows are taken by value and turned into FileEntry values, so each case sorts the same
// listing afresh; the names come back in their new order.
std::vector<std::string> sorted_names(std::vector<Row> rows, int mode, int direction) {
  std::vector<FileEntry> entries;
  for (const Row& s : rows) entries.push_back(make(s));
  sort_entries(entries.data(), static_cast<int>(entries.size()), mode, direction);
  std::vector<std::string> names;
  for (const FileEntry& e : entries) names.push_back(e.name);
  return names;
}

// Short flag names keep each case of the tables on one line.
constexpr int D = FE_DIR, F = FE_FILE;

}  // namespace

TEST(CompareEntries, SignsOverModesAndDirections) {
  struct Case {
    int mode, direction;
    Row a, b;
    int expected;  // sign of compare_entries(a, b)
  };
  // The 5000000000 case checks sizes beyond 32 bits: 5000000000 - 4 is positive, so the larger
  // file goes first and the sign is -1. Mode 9 is not a known mode.
  const Case cases[] = {
      // ".." goes first in every mode and direction.
      {SORT_NAME, 1, {"..", D, 0, 90, 5}, {"a", F, 0, 90, 0}, -1},
      {SORT_NAME, -1, {"a", D, 0, 90, 0}, {"..", D, 0, 90, 5}, 1},
      {SORT_NONE, 1, {"a", F, 0, 90, 0}, {"..", D, 0, 90, 3}, 1},
      {SORT_SIZE, -1, {"..", D, 0, 90, 9}, {"zz", F, 9, 90, 0}, -1},
      {SORT_TIME, 1, {"..", D, 0, 90, 0}, {"..", D, 0, 90, 1}, 0},
      // Listing order: the index alone, directories not first.
      {SORT_NONE, 1, {"b", F, 0, 90, 1}, {"a", D, 0, 90, 2}, -1},
      {SORT_NONE, -1, {"b", F, 0, 90, 1}, {"a", F, 0, 90, 2}, -1},
      {SORT_NONE, 1, {"b", F, 0, 90, 2}, {"a", F, 0, 90, 2}, 0},
      // Directories first in both directions.
      {SORT_NAME, 1, {"z", D, 0, 90, 0}, {"a", F, 0, 90, 0}, -1},
      {SORT_NAME, -1, {"a", F, 0, 90, 0}, {"z", D, 0, 90, 0}, 1},
      {SORT_SIZE, 1, {"z", D, 0, 90, 0}, {"a", F, 99, 90, 0}, -1},
      // Names without regard to case; the direction reverses.
      {SORT_NAME, 1, {"B", F, 0, 90, 0}, {"a", F, 0, 90, 0}, 1},
      {SORT_NAME, -1, {"B", F, 0, 90, 0}, {"a", F, 0, 90, 0}, -1},
      {SORT_NAME, 1, {"Readme", F, 0, 90, 0}, {"README", F, 5, 80, 1}, 0},
      // Extensions first, then names.
      {SORT_EXT, 1, {"b.c", F, 0, 90, 0}, {"a.h", F, 0, 90, 0}, -1},
      {SORT_EXT, 1, {"a.c", F, 0, 90, 0}, {"b.c", F, 0, 90, 0}, -1},
      {SORT_EXT, 1, {".profile", F, 0, 90, 0}, {"a.b", F, 0, 90, 0}, -1},  // no extension
      {SORT_EXT, -1, {"b.c", F, 0, 90, 0}, {"a.h", F, 0, 90, 0}, 1},
      // Sizes: largest first, ties by name; directories by name only.
      {SORT_SIZE, 1, {"a", F, 1, 90, 0}, {"b", F, 2, 90, 0}, 1},
      {SORT_SIZE, 1, {"a", F, 2, 90, 0}, {"b", F, 2, 90, 0}, -1},
      {SORT_SIZE, -1, {"a", F, 1, 90, 0}, {"b", F, 2, 90, 0}, -1},
      {SORT_SIZE, 1, {"b", D, 1, 90, 0}, {"a", D, 5000, 90, 0}, 1},
      {SORT_SIZE, 1, {"a", F, 5000000000, 90, 0}, {"b", F, 4, 90, 0}, -1},
      // Times: oldest first, ties by name.
      {SORT_TIME, 1, {"z", F, 0, 80, 0}, {"a", F, 0, 90, 0}, -1},
      {SORT_TIME, -1, {"z", F, 0, 80, 0}, {"a", F, 0, 90, 0}, 1},
      {SORT_TIME, 1, {"b", F, 0, 90, 0}, {"a", F, 0, 90, 0}, 1},
      // An unknown mode keeps only directories first.
      {9, 1, {"b", F, 1, 80, 0}, {"a", F, 2, 90, 1}, 0},
      {9, 1, {"b", F, 1, 80, 0}, {"a", D, 2, 90, 1}, 1},
  };
  // compare_entries reads the globals compare_mode and compare_direction, so each case sets both
  // before the call.
  for (const Case& c : cases) {
    compare_mode = c.mode;
    compare_direction = c.direction;
    EXPECT_EQ(sign(compare_entries(make(c.a), make(c.b))), c.expected)
        << c.a.name << " vs " << c.b.name << " mode " << c.mode << " dir " << c.direction;
  }
}

// Each pass raises one time field of a copy by one. The later time must compare after in both
// argument orders, so no field may be missing from the key.
TEST(CompareEntries, TimeKeyUsesEveryField) {
  FileEntry a = make({"a", F, 0, 90, 0}), b = a;
  compare_mode = SORT_TIME;
  compare_direction = 1;
  int std::tm::*fields[] = {&std::tm::tm_mon, &std::tm::tm_mday, &std::tm::tm_hour,
                            &std::tm::tm_min, &std::tm::tm_sec};
  for (auto field : fields) {
    b = a;
    b.time.*field += 1;
    EXPECT_LT(compare_entries(a, b), 0);
    EXPECT_GT(compare_entries(b, a), 0);
  }
}

TEST(SortEntries, WholeListings) {
  // ".." has index 0 but stands fourth, so every order checks that it is moved to the front;
  // "small" and "same" tie on size 10 and fall back to their names.
  const std::vector<Row> listing = {
      {"small", F, 10, 90, 1}, {"zdir", D, 0, 90, 2}, {"big", F, 900, 80, 3},
      {"..", D, 0, 90, 0},     {"adir", D, 0, 95, 4}, {"same", F, 10, 85, 5},
  };
  struct Case {
    int mode, direction;
    std::vector<std::string> order;
  };
  // The SORT_NONE case uses direction -1 and still expects index order, because the direction is
  // not applied to listing order.
  const Case cases[] = {
      {SORT_SIZE, 1, {"..", "adir", "zdir", "big", "same", "small"}},
      {SORT_SIZE, -1, {"..", "zdir", "adir", "small", "same", "big"}},
      {SORT_NAME, 1, {"..", "adir", "zdir", "big", "same", "small"}},
      {SORT_NAME, -1, {"..", "zdir", "adir", "small", "same", "big"}},
      {SORT_TIME, 1, {"..", "zdir", "adir", "big", "same", "small"}},
      {SORT_NONE, -1, {"..", "small", "zdir", "big", "adir", "same"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sorted_names(listing, c.mode, c.direction), c.order)
        << "mode " << c.mode << " dir " << c.direction;
}

TEST(SortEntries, RemoteDirAndLocate) {
  // The session and the remote panel are global, so both are saved here and restored at the end.
  Session saved = site;
  site.cache.reset("");
  site.cache.add(RemoteDir{});
  site.cache.show(1);
  RemoteDir& dir = site.cache.slot(1);
  // dir.count++ gives the entries indexes 0, 1 and 2 and leaves count at 3.
  for (const char* name : {"c", "A", "b"}) dir.entries.push_back(make({name, F, 0, 90, dir.count++}));
  dir.cursor = 2;
  dir.first = 1;
  const RemotePanel saved_panel = remote_panel;
  remote_panel.sort = SORT_NAME;
  remote_panel.sort_dir = 1;
  sort_remote_dir();
  EXPECT_STREQ(dir.entries[0].name, "A");
  EXPECT_EQ(dir.cursor, 0);
  EXPECT_EQ(dir.first, 0);
  // Matching ignores case, so "C" finds "c", which stands last after the name sort, at position 2.
  locate_remote_entry("C");
  EXPECT_EQ(dir.cursor, 2);
  dir.first = 1;
  // Without a match the cursor still ends at 0, but first keeps its value, because
  // scroll_to_cursor runs only when locate_entry finds the name.
  locate_remote_entry("nothing");
  EXPECT_EQ(dir.cursor, 0);
  EXPECT_EQ(dir.first, 1);  // left alone without a match
  site = saved;
  remote_panel = saved_panel;
}

// Many ties and long cycles: every mode and direction gives the order of a
// stable sort of whole entries, equal entries in listing order.
TEST(SortEntries, AgreesWithStableSortOfEntries) {
  // Case variants, a shared ".c" extension, a double extension and ".." give many ties in every
  // mode.
  const char* names[] = {"b.c", "A.h", "a.c", "B", "..", "c.tar.gz", "b.C"};
  std::vector<FileEntry> listing;
  // A fixed linear congruential seed makes the 300 entries the same on every run. Separate bits
  // pick the name, the flags, a size from 0 to 3 and a year of 90 or 91.
  unsigned seed = 7;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245 + 12345;
    const int flags = (seed >> 12 & 1) ? D : F;
    const int year = 90 + static_cast<int>(seed >> 20 & 1);
    listing.push_back(make({names[(seed >> 8) % 7], flags, seed >> 16 & 3, year, i}));
  }
  for (int mode : {SORT_NONE, SORT_NAME, SORT_EXT, SORT_SIZE, SORT_TIME})
    for (int direction : {1, -1}) {
      // got goes through sort_entries and want through std::stable_sort of whole entries with the
      // same comparator; matching indexes show that equal entries kept their listing order.
      std::vector<FileEntry> got = listing, want = listing;
      sort_entries(got.data(), static_cast<int>(got.size()), mode, direction);
      std::stable_sort(want.begin(), want.end(), [](const FileEntry& a, const FileEntry& b) {
        return compare_entries(a, b) < 0;
      });
      // A sorted listing, sorted again, stays as it is.
      std::vector<FileEntry> again = got;
      sort_entries(again.data(), static_cast<int>(again.size()), mode, direction);
      for (std::size_t i = 0; i < got.size(); ++i) {
        // ASSERT stops at the first mismatch, so one wrong position does not flood the output.
        ASSERT_EQ(got[i].index, want[i].index) << "mode " << mode << " dir " << direction
                                               << " at " << i;
        ASSERT_EQ(again[i].index, got[i].index);
      }
    }
}
