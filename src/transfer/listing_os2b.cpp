// Reader of the second OS/2 form, sent by the NeoLogic and Hethmon servers:
// Unix-like, but in fixed columns.
#include <cstring>

#include "transfer/listing.h"

// A listing in this form (columns: rights 0-6, size 7-17, month 19-21,
// day 23-24, time or year 26-30, name from 32):
//
//   drwxrwx          0 Jan 05 12:30 pub
//   -rw-rw-       1234 Mar 14  1997 README.TXT
int read_os2b_line(std::string_view line, const std::tm& now, ListingLine& out) {
  std::string_view name = listing_rest(line, 32);
  if (name.empty()) return 0;
  out.flags = line[0] == 'd' ? FE_DIR : FE_FILE;
  std::memcpy(out.rights, line.data(), 7);
  std::memcpy(out.rights + 7, "rw-", 4);
  out.size = listing_size(listing_columns(line, 7, 17));
  out.time.tm_mon = month_from_name(listing_columns(line, 19, 21), 0);
  out.time.tm_mday = listing_int(listing_columns(line, 23, 24));
  set_time_or_year(listing_columns(line, 26, 30), now, out.time);
  out.name = name;
  return 1;
}
