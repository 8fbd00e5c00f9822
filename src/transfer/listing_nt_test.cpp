/*
 * Checks read_nt_line on lines built at fixed columns and on real IIS lines, in both the two-digit
 * and four-digit year layouts. The cases cover AM/PM hours, sizes past 32 bits, sizes that cannot
 * be believed and lines without a name.
 */
#include "transfer/listing_test_util.h"

namespace {

std::string nt(const std::string& date, const std::string& time, const std::string& size,
               const std::string& name) {
  // The size starts at 38 minus its length, so its last digit always lands in column 37, the end
  // of the size columns.
  return at_columns({{0, date}, {10, time}, {38 - size.size(), size}, {39, name}});
}
std::string nt_dir(const std::string& date, const std::string& time, const std::string& name) {
  // "<DIR>" at column 24 sits inside the size columns, which is why the directory rows expect size
  // 0.
  return at_columns({{0, date}, {10, time}, {24, "<DIR>"}, {39, name}});
}

TEST(ListingNt, Lines) {
  // "01:59PM" reads as hour 13. "12:30PM" stays 12 because only hours up to 11 gain twelve, and
  // "12:30AM" becomes 0. A year of 21 reads as 2021.
  std::vector<LineCase> cases = {
      {nt_dir("06-23-97", "01:59PM", "Docs"), {"Docs", FE_DIR, 0, 1997, 5, 23, 13, 59, "drw-rw-rw-"}},
      {nt("06-23-97", "01:59PM", "1024", "Docs"), {"Docs", FE_FILE, 1024, 1997, 5, 23, 13, 59, "-rw-rw-rw-"}},
      {nt("01-02-21", "11:00PM", "1", "late"), {"late", FE_FILE, 1, 2021, 0, 2, 23, 0}},
      {nt("01-02-21", "12:30PM", "1", "noon"), {"noon", FE_FILE, 1, -1, -1, -1, 12, 30}},
      {nt("01-02-21", "12:30AM", "1", "midnight"), {"midnight", FE_FILE, 1, -1, -1, -1, 0, 30}},
      {nt("01-02-21", "09:05AM", "1", "my file.txt"), {"my file.txt", FE_FILE, 1, -1, -1, -1, 9, 5}},
      {nt("01-02-21", "09:05AM", "5368709120", "dvd.iso"), {"dvd.iso", FE_FILE, 5368709120LL, -1, -1, -1, -1, -1}},
      // Sizes nobody can believe are unknown; the rest of the line still reads.
      {nt("01-02-21", "09:05AM", "-12345", "negative"), {"negative", FE_FILE, kUnknownSize, 2021, 0, 2, 9, 5}},
      {nt("01-02-21", "09:05AM", "99999999999999999999", "huge"), {"huge", FE_FILE, kUnknownSize, 2021, 0, 2, 9, 5}},
      {nt("01-02-21", "09:05AM", "1", ""), kDropped},
      {nt("01-02-21", "09:05AM", "1", "    "), kDropped},
      {"06-23-97  01:59PM       <DIR>", kDropped},
      {std::string(39, '\x01') + "\xfe\xff", {"\xfe\xff", FE_FILE, 0, 2000, -1, 0, 0, 0}},
  };
  // Kind 7 is the kind that listing_form maps to LISTING_NT.
  run_line_cases(7, 0, cases);
}

// IIS in MS-DOS style, with two- and with four-digit years.
TEST(ListingNt, IisLines) {
  // has_four_digit_year finds digits at columns 8 and 9 only in dates like "02-12-2021", and those
  // move the name from column 39 to 41. "01-04-23" has a blank there and keeps the short columns.
  std::vector<LineCase> cases = {
      {"01-04-23  10:01AM       <DIR>          aspnet_client",
       {"aspnet_client", FE_DIR, 0, 2023, 0, 4, 10, 1, "drw-rw-rw-"}},
      {"12-12-22  03:45PM                 1803 web.config",
       {"web.config", FE_FILE, 1803, 2022, 11, 12, 15, 45, "-rw-rw-rw-"}},
      {"02-12-2021  10:35AM       <DIR>          aspnet_client",
       {"aspnet_client", FE_DIR, 0, 2021, 1, 12, 10, 35, "drw-rw-rw-"}},
      {"02-12-2021  03:45PM                 1234 file name.txt",
       {"file name.txt", FE_FILE, 1234, 2021, 1, 12, 15, 45}},
      {"02-12-1999  12:10AM                    7 old", {"old", FE_FILE, 7, 1999, 1, 12, 0, 10}},
      {"10-30-2023  11:58PM           5368709120 backup.vhdx",
       {"backup.vhdx", FE_FILE, 5368709120LL, 2023, 9, 30, 23, 58}},
      {"02-12-2021  10:35AM       <DIR>", kDropped},
  };
  run_line_cases(7, 0, cases);
}

}  // namespace
