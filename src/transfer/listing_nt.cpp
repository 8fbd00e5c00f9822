// Reader of Windows NT servers listing in MS-DOS style: fixed columns.
#include "transfer/listing.h"

// A listing in this form (columns: month 0-1, day 3-4, year 6-7, hour 10-11,
// minute 13-14, AM/PM 15-16, size 17-37, "<DIR>" 24-28, name from 39):
//
//   06-23-97  01:59PM       <DIR>          Docs
//   06-23-97  09:05AM                 1024 readme.txt
int read_nt_line(std::string_view line, const std::tm& now, ListingLine& out) {
  std::string_view name = listing_rest(line, 39);
  if (name.empty()) return 0;
  bool dir = listing_columns(line, 25, 27) == "DIR";
  out.flags = dir ? FE_DIR : FE_FILE;
  made_up_rights(out.rights, dir);
  out.date1 = listing_int(listing_columns(line, 0, 1));
  out.date2 = listing_int(listing_columns(line, 3, 4));
  out.time.tm_mon = out.date1 - 1;
  out.time.tm_mday = out.date2;
  out.time.tm_year = two_digit_year(listing_int(listing_columns(line, 6, 7)));
  int hour = listing_int(listing_columns(line, 10, 11));
  char half = line[15];  // line has a name, so it is longer than 39
  if (half == 'P' && hour <= 11) hour += 12;
  if (half == 'A' && hour == 12) hour = 0;  // 12:xxAM is just after midnight
  out.time.tm_hour = hour;
  out.time.tm_min = listing_int(listing_columns(line, 13, 14));
  out.size = listing_number(listing_columns(line, 17, 37));
  out.name.assign(name);
  return 1;
}
