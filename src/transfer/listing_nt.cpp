// Reader of Windows NT servers listing in MS-DOS style: fixed columns.
#include "transfer/listing.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// IIS set to four-digit years writes "06-23-1997" and every later column
// moves two to the right.
bool has_four_digit_year(std::string_view line) {
  return line.size() > 10 && line[2] == '-' && line[5] == '-' && is_digit(line[8]) &&
         is_digit(line[9]);
}

}  // namespace

// A listing in this form (columns: month 0-1, day 3-4, year 6-7, hour 10-11,
// minute 13-14, AM/PM 15-16, size 17-37, "<DIR>" 24-28, name from 39):
//
//   06-23-97  01:59PM       <DIR>          Docs
//   06-23-97  09:05AM                 1024 readme.txt
//
// or with four-digit years:
//
//   06-23-1997  01:59PM       <DIR>          Docs
int read_nt_line(std::string_view line, const std::tm& now, ListingLine& out) {
  static constexpr FixedColumns kColumns{17, 37, 25, 0, 3, 6, 10, 13, 39};
  static constexpr FixedColumns kFourDigitColumns{19, 39, 27, 0, 3, 6, 12, 15, 41, 4};
  const FixedColumns& columns = has_four_digit_year(line) ? kFourDigitColumns : kColumns;
  if (!read_fixed_columns(line, columns, out)) return 0;
  char half = line[columns.minute + 2];  // the line has a name, so it is longer than that
  if (half == 'P' && out.time.tm_hour <= 11) out.time.tm_hour += 12;
  if (half == 'A' && out.time.tm_hour == 12) out.time.tm_hour = 0;  // just after midnight
  return 1;
}
