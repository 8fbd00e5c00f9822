// Reader of Unix-style listings, which most servers send whatever their system.
#include <cstring>

#include "transfer/listing.h"

namespace {

// Walks the blank-separated fields of a line.
struct Fields {
  std::string_view line;
  std::size_t pos;

  void skip_blanks() {
    while (pos < line.size() && line[pos] == ' ') ++pos;
  }
  std::string_view next() {
    skip_blanks();
    std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    return line.substr(start, pos - start);
  }
};

bool starts_with_digit(std::string_view f) { return !f.empty() && f[0] >= '0' && f[0] <= '9'; }

// A size column, negative ones (which some servers print) included.
bool is_size_field(std::string_view f) {
  return starts_with_digit(f) || (f.size() > 1 && f[0] == '-' && starts_with_digit(f.substr(1)));
}

// After the ten rights characters ls may mark an ACL ("+"), an SELinux
// context (".") or extended attributes ("@"); the marker belongs to the rights.
std::size_t fields_start(std::string_view line) {
  constexpr std::size_t kRights = 10;
  constexpr std::string_view kMarkers = "+.@";
  const bool marked = line.size() > kRights + 1 &&
                      kMarkers.find(line[kRights]) != std::string_view::npos &&
                      line[kRights + 1] == ' ';
  return marked ? kRights + 1 : std::min(line.size(), kRights);
}

}  // namespace

// A listing in this form:
//
//   total 12
//   drwxr-xr-x   5 ftp      ftp          512 Mar 14  1997 .
//   drwxr-xr-x   9 ftp      ftp          512 Mar 14  1997 ..
//   -rw-r--r--   1 ftp      ftp         1234 Jan  5 12:30 README
//   drwxr-xr-x   2 ftp           512 Mar 14  1997 pub
//   lrwxrwxrwx   1 root     root           7 Feb  1  1998 bin -> usr/bin
//   -rw-r--r--   1 ftp      ftp            9 Jan  5 12:30 my file.txt
//   drwxr-xr-x.  2 ftp      ftp            6 Jun 10  2021 selinux
//   -rw-r--r--+  1 ftp      ftp          312 Apr  4  2019 with-acl
//
// The group column may be missing (the "pub" line); names may hold blanks.
int read_unix_line(std::string_view line, const std::tm& now, ListingLine& out) {
  switch (line[0]) {
    case 'd': out.flags = FE_DIR; break;
    case '-': out.flags = FE_FILE; break;
    case 'l': out.flags = FE_LINK; break;
    default: return 0;  // "total" lines and device files
  }
  std::size_t rights_len = std::min<std::size_t>(line.size(), 10);
  std::memcpy(out.rights, line.data(), rights_len);
  out.rights[rights_len] = '\0';

  Fields f{line, fields_start(line)};
  f.next();  // links
  f.next();  // owner
  std::string_view f3 = f.next();
  std::string_view f4 = f.next();
  std::string_view size = f3, month = f4;
  if (is_size_field(f4)) {
    size = f4;
    month = f.next();
  }
  std::string_view day = f.next();
  std::string_view time_or_year = f.next();
  f.skip_blanks();
  if (f.pos >= line.size()) return 0;  // no name
  std::string_view name = line.substr(f.pos);

  out.size = listing_size(size);
  out.time.tm_mon = month_from_name(month, 11);
  out.time.tm_mday = listing_int(day);
  set_time_or_year(time_or_year, now, out.time);
  if (time_or_year.find(':') == std::string_view::npos) out.flags |= FE_NO_CLOCK;

  // A link shows as "name -> target"; only the name is kept.
  std::size_t arrow = name.find(" ->");
  if (arrow != std::string_view::npos) name = name.substr(0, arrow);
  out.name = name;
  return 1;
}
