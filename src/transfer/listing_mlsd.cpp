// Reader of machine listings (MLSD): named facts instead of columns, so the
// same reader serves every server that sends them.
#include "transfer/listing_mlsd.h"

#include <strings.h>

#include <algorithm>

namespace {

constexpr std::string_view kDigits = "0123456789";

bool equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool all_of(std::string_view text, std::string_view allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// The facts this reader uses. A fact the line does not give stays a null
// view, which tells it from one given empty ("perm=").
struct Facts {
  std::string_view type, size, sizd, modify, mode, perm;
};

struct FactName {
  std::string_view name;
  std::string_view Facts::*value;
};
constexpr FactName kFactNames[] = {
    {"type", &Facts::type},     {"size", &Facts::size},      {"sizd", &Facts::sizd},
    {"modify", &Facts::modify}, {"unix.mode", &Facts::mode}, {"perm", &Facts::perm},
};

bool given(std::string_view fact) { return fact.data() != nullptr; }

// "type=file;size=123;" into facts; facts without a value and unknown ones
// say nothing.
Facts read_facts(std::string_view list) {
  Facts facts;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(';'), list.size());
    const std::string_view fact = list.substr(0, end);
    list.remove_prefix(std::min(end + 1, list.size()));
    const std::size_t equals = fact.find('=');
    if (equals == std::string_view::npos) continue;
    for (const FactName& f : kFactNames)
      if (equal_nocase(fact.substr(0, equals), f.name)) facts.*f.value = fact.substr(equals + 1);
  }
  return facts;
}

// "OS.unix=slink", "OS.unix=symlink", either followed by ":target".
bool is_link_type(std::string_view type) {
  for (std::string_view link : {std::string_view("OS.unix=slink"), std::string_view("OS.unix=symlink")}) {
    const bool starts = type.size() >= link.size() && equal_nocase(type.substr(0, link.size()), link);
    if (starts && (type.size() == link.size() || type[link.size()] == ':')) return true;
  }
  return false;
}

// The entry kind a type fact names; 0 for no entry: the listed directory
// (cdir), its parent (pdir), and devices and other kinds, which the LIST
// readers drop as well. A line without a type is a file.
int kind_of(std::string_view type) {
  if (type.empty() || equal_nocase(type, "file")) return FE_FILE;
  if (equal_nocase(type, "dir")) return FE_DIR;
  if (is_link_type(type)) return FE_LINK;
  return 0;
}

char type_char(int kind) { return kind == FE_DIR ? 'd' : kind == FE_LINK ? 'l' : '-'; }

// A size fact of digits only; anything else is unknown.
std::int64_t fact_size(std::string_view value) {
  return all_of(value, kDigits) ? listing_size(value) : SIZE_UNKNOWN;
}

// Directories may give their size as sizd. A file without a size has an
// unknown one; a directory or link without one has none worth showing.
std::int64_t entry_size(const Facts& facts, int kind) {
  const std::string_view size = kind == FE_DIR && given(facts.sizd) ? facts.sizd : facts.size;
  if (!given(size) && kind != FE_FILE) return 0;
  return fact_size(size);
}

void fill_rights(const Facts& facts, int kind, char rights[11]) {
  const char type = type_char(kind);
  if (rights_from_mode(facts.mode, type, rights)) return;
  if (given(facts.perm)) return rights_from_perm(facts.perm, type, rights);
  made_up_rights(rights, kind == FE_DIR);
  rights[0] = type;
}

bool has_any(std::string_view text, std::string_view letters) {
  return text.find_first_of(letters) != std::string_view::npos;
}

}  // namespace

// A listing in this form (facts end at the first blank; the name is all
// the rest of the line, blanks and ";" included):
//
//   type=cdir;sizd=4096;modify=20200701123456;UNIX.mode=0755; /pub
//   type=pdir;modify=20200701123456; ..
//   type=file;size=123;modify=20200701123456;perm=r; name with spaces;x
//   type=dir;sizd=4096;modify=20200701123456.250;perm=flcdmpe; incoming
//   type=OS.unix=slink:/usr/bin;size=7;modify=19980201000000; bin
//   Type=File;Size=5;Modify=20240615080000;UNIX.mode=0644; README
int read_mlsd_line(std::string_view line, const std::tm& /*now*/, ListingLine& out) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos || blank + 1 >= line.size()) return 0;  // no name
  const Facts facts = read_facts(line.substr(0, blank));
  const int kind = kind_of(facts.type);
  if (kind == 0) return 0;
  out.flags = kind;
  fill_rights(facts, kind, out.rights);
  out.size = entry_size(facts, kind);
  if (!mlsd_time(facts.modify, out.time)) out.flags |= FE_NO_DATE;
  out.name = line.substr(blank + 1);
  return 1;
}

bool mlsd_readable(std::string_view text) {
  bool any_line = false;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty()) continue;
    any_line = true;
    const std::size_t blank = line.find(' ');
    if (blank != std::string_view::npos && line.substr(0, blank).find('=') != std::string_view::npos)
      return true;
  }
  return !any_line;
}

bool machine_time(std::string_view value, std::time_t& out) {
  constexpr std::size_t kWhole = 14;  // YYYYMMDDHHMMSS
  if (value.size() < kWhole || !all_of(value.substr(0, kWhole), kDigits)) return false;
  const std::string_view fraction = value.substr(kWhole);
  if (!fraction.empty() && (fraction[0] != '.' || !all_of(fraction.substr(1), kDigits))) return false;
  auto field = [&](std::size_t at, std::size_t length) { return listing_int(value.substr(at, length)); };
  std::tm utc{};
  utc.tm_year = field(0, 4) - 1900;
  utc.tm_mon = field(4, 2) - 1;
  utc.tm_mday = field(6, 2);
  utc.tm_hour = field(8, 2);
  utc.tm_min = field(10, 2);
  utc.tm_sec = field(12, 2);
  if (utc.tm_mon < 0 || utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_hour > 23 || utc.tm_min > 59 ||
      utc.tm_sec > 60)
    return false;
  const std::tm wanted = utc;
  const std::time_t seconds = timegm(&utc);
  // A day the month does not have (31 April) moved into the next month.
  if (utc.tm_mon != wanted.tm_mon || utc.tm_mday != wanted.tm_mday) return false;
  out = seconds;
  return true;
}

bool mlsd_time(std::string_view value, std::tm& out) {
  std::time_t seconds;
  std::tm local{};
  if (!machine_time(value, seconds) || localtime_r(&seconds, &local) == nullptr) return false;
  out = local;
  return true;
}

bool rights_from_mode(std::string_view mode, char type, char rights[11]) {
  if (!all_of(mode, "01234567")) return false;
  unsigned bits = 0;
  for (char c : mode) bits = ((bits << 3) | static_cast<unsigned>(c - '0')) & 07777;
  constexpr char kLetters[] = "rwxrwxrwx";
  rights[0] = type;
  for (int i = 0; i < 9; ++i) rights[1 + i] = (bits & (0400u >> i)) ? kLetters[i] : '-';
  // Set-user-id, set-group-id and sticky show in the execute places, in
  // capitals where that execute bit is off.
  struct Special {
    unsigned bit;
    int at;
    char letter;
  };
  for (Special s : {Special{04000, 3, 's'}, Special{02000, 6, 's'}, Special{01000, 9, 't'}})
    if (bits & s.bit) rights[s.at] = rights[s.at] == 'x' ? s.letter : static_cast<char>(s.letter - 'a' + 'A');
  rights[10] = '\0';
  return true;
}

// The perm fact tells what this login may do, not who owns what, so the
// same three letters stand for owner, group and others:
//   file or link: r (retrieve) gives r; w (store) or a (append) gives w.
//   directory:    l (list) gives r; c (create a file), m (make a directory)
//                 or p (purge) gives w; e (enter) gives x.
// Letters are read in either case; others (d delete, f rename) show nowhere.
void rights_from_perm(std::string_view perm, char type, char rights[11]) {
  const bool dir = type == 'd';
  const char triplet[3] = {
      has_any(perm, dir ? "lL" : "rR") ? 'r' : '-',
      has_any(perm, dir ? "cmpCMP" : "waWA") ? 'w' : '-',
      dir && has_any(perm, "eE") ? 'x' : '-',
  };
  rights[0] = type;
  for (int i = 0; i < 9; ++i) rights[1 + i] = triplet[i % 3];
  rights[10] = '\0';
}
