// Reader of Windows NT servers listing in MS-DOS style: fixed columns.
#include "transfer/listing.h"

// A listing in this form (columns: month 0-1, day 3-4, year 6-7, hour 10-11,
// minute 13-14, AM/PM 15-16, size 17-37, "<DIR>" 24-28, name from 39):
//
//   06-23-97  01:59PM       <DIR>          Docs
//   06-23-97  09:05AM                 1024 readme.txt
int read_nt_line(std::string_view line, const std::tm& now, ListingLine& out) {
  static constexpr FixedColumns kColumns{17, 37, 25, 0, 3, 6, 10, 13, 39};
  if (!read_fixed_columns(line, kColumns, out)) return 0;
  char half = line[15];  // the line has a name, so it is longer than that
  if (half == 'P' && out.time.tm_hour <= 11) out.time.tm_hour += 12;
  if (half == 'A' && out.time.tm_hour == 12) out.time.tm_hour = 0;  // just after midnight
  return 1;
}
