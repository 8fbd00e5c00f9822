// Reader of the listings of IBM's OS/2 server: fixed columns, no rights.
#include "transfer/listing.h"

// A listing in this form (columns: size 0-17, "DIR" 29-31, month 35-36,
// day 38-39, year 41-42, hour 46-47, minute 49-50, name from 53):
//
//                    0           DIR   12-18-96   14:08  backup
//                 1235      A          12-20-96   09:51  CONFIG.SYS
//                    0           DIR   01-02-97   10:00  ..
int read_os2_line(std::string_view line, const std::tm& now, ListingLine& out) {
  static constexpr FixedColumns kColumns{0, 17, 29, 35, 38, 41, 46, 49, 53};
  return read_fixed_columns(line, kColumns, out);
}
