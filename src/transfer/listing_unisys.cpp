// Reader of Unisys A Series listings: blank-separated tokens, files only.
#include <string>

#include "config/debug_log.h"
#include "transfer/listing.h"

namespace {

// The token at pos (after any blanks); sets pos just after it. followed
// tells whether a blank comes after the token.
std::string_view next_token(std::string_view line, std::size_t& pos, bool& followed) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  std::size_t start = pos;
  while (pos < line.size() && line[pos] != ' ') ++pos;
  followed = pos < line.size();
  return line.substr(start, pos - start);
}

std::string text(std::string_view v) { return std::string(v); }

}  // namespace

// A listing in this form (name, file kind, size, date MM/DD/YY, time):
//
//   PAYROLL/DATA FTPDATA 1234 06/23/97 13:59
//   REPORT DATA 512 12/01/96 08:05
int read_unisys_line(std::string_view line, const std::tm& now, ListingLine& out) {
  debug_log("10. analyzing line [%s]\n", text(line).c_str());
  std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  std::string_view name = line.substr(0, blank);
  debug_log("20. name is [%s]\n", text(name).c_str());

  std::size_t pos = blank;
  bool followed = false;
  std::string_view kind = next_token(line, pos, followed);
  debug_log("30. should find FTPDATA or DATA [%s]\n", text(kind).c_str());
  if (!followed || (kind != "DATA" && kind != "FTPDATA")) return 0;

  std::string_view size = next_token(line, pos, followed);
  debug_log("40. size [%s]\n", text(size).c_str());
  if (!followed) return 0;
  std::string_view date = next_token(line, pos, followed);
  debug_log("50. date [%s]\n", text(date).c_str());
  if (!followed || date.size() != 8) return 0;
  std::string_view time = listing_columns(line, pos + 1, pos + 5);
  debug_log("60. time [%s]\n", text(time).c_str());

  out.flags = FE_FILE;
  made_up_rights(out.rights, 0);
  out.size = listing_size(size);
  out.date1 = listing_int(date.substr(0, 2));
  out.date2 = listing_int(date.substr(3, 2));
  out.time.tm_mon = out.date1 - 1;
  out.time.tm_mday = out.date2;
  out.time.tm_year = two_digit_year(listing_int(date.substr(6, 2)));
  out.time.tm_hour = listing_int(listing_columns(time, 0, 1));
  out.time.tm_min = listing_int(listing_columns(time, 3, 4));
  out.name = name;
  debug_log("70. file added: %s\n", text(out.name).c_str());
  return 1;
}
