/*
 * Checks read_os2_line on lines whose size, mark, date, time and name are set at the reader's
 * columns. The cases include a size of eighteen digits and lines with no name.
 */
#include "transfer/listing_test_util.h"

namespace {

std::string os2(const std::string& size, const std::string& mark, const std::string& date,
                const std::string& time, const std::string& name) {
  // The size ends at column 17 whatever its length. A "DIR" at column 29 makes a row a directory,
  // and "A" or nothing gives a file.
  return at_columns({{18 - size.size(), size}, {29, mark}, {35, date}, {46, time}, {53, name}});
}

TEST(ListingOs2, Lines) {
  // "12-18-96" gives tm_mon 11, day 18 and year 1996. Eighteen nines fill columns 0-17 exactly and
  // are kept whole.
  std::vector<LineCase> cases = {
      {os2("0", "DIR", "12-18-96", "14:08", "backup"),
       {"backup", FE_DIR, 0, 1996, 11, 18, 14, 8, "drw-rw-rw-"}},
      {os2("1235", "A", "12-20-96", "09:51", "CONFIG.SYS"),
       {"CONFIG.SYS", FE_FILE, 1235, 1996, 11, 20, 9, 51, "-rw-rw-rw-"}},
      {os2("17", "", "01-02-05", "00:00", "my file"), {"my file", FE_FILE, 17, 2005, 0, 2, 0, 0}},
      {os2("5368709120", "", "01-02-97", "10:00", "dvd.iso"), {"dvd.iso", FE_FILE, 5368709120LL, -1, -1, -1, -1, -1}},
      {os2("999999999999999999", "", "01-02-97", "10:00", "x"), {"x", FE_FILE, 999999999999999999LL, -1, -1, -1, -1, -1}},
      {os2("-12345", "", "01-02-97", "10:00", "negative"), {"negative", FE_FILE, kUnknownSize, 1997, 0, 2, 10, 0}},
      // No name, a name of blanks, a line cut short.
      {os2("1", "", "01-02-97", "10:00", ""), kDropped},
      {os2("1", "", "01-02-97", "10:00", "   "), kDropped},
      {"                 0           DIR   12-18-96", kDropped},
      {"", kDropped},
      // Garbage in the fixed columns reads as zeros.
      {std::string(53, '\x01') + "\xfe\xff", {"\xfe\xff", FE_FILE, 0, 2000, -1, 0, 0, 0}},
  };
  run_line_cases(2, 0, cases);
}

}  // namespace
