/*
 * Checks the Unisys A Series reader line by line through run_line_cases: accepted lines with every
 * field, sizes that are negative or too large read as unknown, a time cut short, and the lines it
 * drops.
 */
#include "transfer/listing_test_util.h"

namespace {

TEST(ListingUnisys, Lines) {
  // A line is dropped when its kind is not exactly DATA or FTPDATA, when no blank follows the
  // kind, size or date, or when the date is not eight characters long.
  std::vector<LineCase> cases = {
      {"PAYROLL/DATA FTPDATA 1234 06/23/97 13:59",
       {"PAYROLL/DATA", FE_FILE, 1234, 1997, 5, 23, 13, 59, "-rw-rw-rw-"}},
      {"REPORT   DATA   512   12/01/96 08:05", {"REPORT", FE_FILE, 512, 1996, 11, 1, 8, 5}},
      {"BIG DATA 5368709120 01/02/03 00:00", {"BIG", FE_FILE, 5368709120LL, 2003, 0, 2, 0, 0}},
      {"NEG DATA -12345 01/02/03 00:00", {"NEG", FE_FILE, kUnknownSize, 2003, 0, 2, 0, 0}},
      {"HUGE DATA 99999999999999999999 01/02/03 00:00", {"HUGE", FE_FILE, kUnknownSize, 2003, 0, 2, 0, 0}},
      // The time may be cut short.
      {"SHORT DATA 1 06/23/97 ", {"SHORT", FE_FILE, 1, 1997, 5, 23, 0, 0}},
      {"ODD DATA 1 06/23/97 7", {"ODD", FE_FILE, 1, -1, -1, -1, 7, 0}},
      {"X CODE 1 06/23/97 13:59", kDropped},
      {"X data 1 06/23/97 13:59", kDropped},
      {"NOBLANK", kDropped},
      {" LEADING DATA 1 06/23/97 13:59", kDropped},
      {"X DATA", kDropped},
      {"X DATA ", kDropped},
      {"X DATA 12", kDropped},
      {"X DATA 12 6/23/97 13:59", kDropped},
      {"X DATA 12 006/23/97 13:59", kDropped},
      {"X DATA 12 06/23/97", kDropped},
      {"\xff\x01 DATA \x02 \x03\x04\x05\x06\x07\x08\x09\x0b 1", {"\xff\x01", FE_FILE, 0, 2000, -1, 0, 1, 0}},
  };
  run_line_cases(9, 0, cases);
}

}  // namespace
