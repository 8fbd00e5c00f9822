// Reader of the listings of IBM's OS/2 server: fixed columns, no rights.
#include "transfer/listing.h"

// A listing in this form (columns: size 0-17, "DIR" 29-31, month 35-36,
// day 38-39, year 41-42, hour 46-47, minute 49-50, name from 53):
//
//                    0           DIR   12-18-96   14:08  backup
//                 1235      A          12-20-96   09:51  CONFIG.SYS
//                    0           DIR   01-02-97   10:00  ..
int read_os2_line(std::string_view line, const std::tm& now, ListingLine& out) {
  std::string_view name = listing_rest(line, 53);
  if (name.empty()) return 0;
  bool dir = listing_columns(line, 29, 31) == "DIR";
  out.flags = dir ? FE_DIR : FE_FILE;
  made_up_rights(out.rights, dir);
  out.size = listing_number(listing_columns(line, 0, 17));
  out.date1 = listing_int(listing_columns(line, 35, 36));
  out.date2 = listing_int(listing_columns(line, 38, 39));
  out.time.tm_mon = out.date1 - 1;
  out.time.tm_mday = out.date2;
  out.time.tm_year = two_digit_year(listing_int(listing_columns(line, 41, 42)));
  out.time.tm_hour = listing_int(listing_columns(line, 46, 47));
  out.time.tm_min = listing_int(listing_columns(line, 49, 50));
  out.name.assign(name);
  return 1;
}
