/*
 * Checks read_os2b_line. Seven rights characters come from the line and the reader appends "rw-",
 * so "drwxrwx" shows as "drwxrwxrw-". When a time stands in place of a year, the year comes from
 * now.
 */
#include "transfer/listing_test_util.h"

namespace {

std::string os2b(const std::string& rights, const std::string& size, const std::string& date,
                 const std::string& name) {
  // The size ends at column 17 and the date starts at 19, so "Mar 14  1997" puts the year in
  // columns 27-30.
  return at_columns({{0, rights}, {18 - size.size(), size}, {19, date}, {32, name}});
}

TEST(ListingOs2b, Lines) {
  // "Feb 01 2000 " puts the year in columns 26-29 and still reads. Any first character other than
  // 'd', as in "xrw-r--", gives a file.
  std::vector<LineCase> cases = {
      {os2b("drwxrwx", "0", "Jan 05 12:30", "pub"),
       {"pub", FE_DIR, 0, 2024, 0, 5, 12, 30, "drwxrwxrw-"}},
      {os2b("-rw-r--", "1234", "Mar 14  1997", "README.TXT"),
       {"README.TXT", FE_FILE, 1234, 1997, 2, 14, 0, 0, "-rw-r--rw-"}},
      {os2b("-rw-r--", "1", "Dec 05 12:30", "old"), {"old", FE_FILE, 1, 2023, 11, 5, 12, 30}},
      // Unknown month names give January.
      {os2b("-rw-r--", "1", "Mxx 05 12:30", "m"), {"m", FE_FILE, 1, 2024, 0, 5, 12, 30}},
      {os2b("xrw-r--", "99999999999", "Feb 01 2000 ", "big"), {"big", FE_FILE, 99999999999LL, 2000, 1, 1, 0, 0}},
      {os2b("-rw-r--", "-12345", "Feb 01 2000 ", "negative"), {"negative", FE_FILE, kUnknownSize, 2000, 1, 1, 0, 0}},
      {os2b("-rw-r--", "1", "Jan 05 12:30", "two words"), {"two words", FE_FILE, 1, -1, -1, -1, -1, -1}},
      {os2b("-rw-r--", "1", "Jan 05 12:30", ""), kDropped},
      {os2b("-rw-r--", "1", "Jan 05 12:30", "  "), kDropped},
      {"-rw-r--      1", kDropped},
      {std::string(32, '\xff') + "\x01", {"\x01", FE_FILE, 0, -1, 0, 0, 0, 0}},
  };
  run_line_cases(5, 0, cases);
}

}  // namespace
