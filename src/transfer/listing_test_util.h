// Helpers for the listing reader tests.
#pragma once
#include <ctime>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "transfer/listing.h"

// A fixed "now": 15 June 2024, 10:00 local time.
inline std::tm listing_test_now() {
  std::tm now{};
  now.tm_year = 124;
  now.tm_mon = 5;
  now.tm_mday = 15;
  now.tm_hour = 10;
  return now;
}

// A line with each text placed at its column, blanks elsewhere.
inline std::string at_columns(const std::vector<std::pair<std::size_t, std::string>>& parts) {
  std::string line;
  for (const auto& [col, text] : parts) {
    if (line.size() < col + text.size()) line.resize(col + text.size(), ' ');
    line.replace(col, text.size(), text);
  }
  return line;
}

// The storage of the listings a test has read, kept until the test ends.
inline std::deque<ListingStore>& test_listing_stores() {
  static std::deque<ListingStore> stores;
  return stores;
}

// Reads text (NUL bytes included) with the reader of kind, at listing_test_now().
inline std::vector<FileEntry> read_with(int kind, const std::string& text,
                                        const char* path = "/pub") {
  std::vector<FileEntry> entries;
  read_listing(kind, text, path, listing_test_now(), entries, test_listing_stores().emplace_back());
  return entries;
}

// What a test expects of one entry; -1 (or nullptr) skips a field.
constexpr long long kUnknownSize = -2;  // as size: the entry's size is SIZE_UNKNOWN
struct ExpectedEntry {
  const char* name;
  int flags;
  long long size;
  int year, mon, mday, hour, min;
  const char* rights = nullptr;
};

#include <gtest/gtest.h>

inline void expect_entry(const FileEntry& e, const ExpectedEntry& x) {
  EXPECT_STREQ(e.name, x.name);
  if (x.flags >= 0) { EXPECT_EQ(e.flags, x.flags); }
  if (x.size == kUnknownSize) { EXPECT_EQ(e.size, SIZE_UNKNOWN); }
  if (x.size >= 0) { EXPECT_EQ(e.size, x.size); }
  if (x.year >= 0) { EXPECT_EQ(e.time.tm_year + 1900, x.year); }
  if (x.mon >= 0) { EXPECT_EQ(e.time.tm_mon, x.mon); }
  if (x.mday >= 0) { EXPECT_EQ(e.time.tm_mday, x.mday); }
  if (x.hour >= 0) { EXPECT_EQ(e.time.tm_hour, x.hour); }
  if (x.min >= 0) { EXPECT_EQ(e.time.tm_min, x.min); }
  if (x.rights != nullptr) { EXPECT_STREQ(e.rights, x.rights); }
}

// One line read alone: kept as want, or dropped (want.name == nullptr).
struct LineCase {
  std::string line;
  ExpectedEntry want;
};

// Reads every case's line (with a line end) on its own with the reader of
// kind; first is the number of entries every listing starts with.
inline void run_line_cases(int kind, std::size_t first, const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE("line [" + c.line + "]");
    std::vector<FileEntry> got = read_with(kind, c.line + "\n");
    if (c.want.name == nullptr) {
      EXPECT_EQ(got.size(), first);
      continue;
    }
    ASSERT_EQ(got.size(), first + 1);
    expect_entry(got[first], c.want);
    EXPECT_EQ(got[first].raw_line, c.line.substr(0, LISTING_LINE_MAX));
    EXPECT_EQ(got[first].index, static_cast<int>(first));
  }
}

// Dropped line.
constexpr ExpectedEntry kDropped{nullptr, -1, -1, -1, -1, -1, -1, -1};
