// The frame every listing reader shares: splitting the text into lines, the
// lines every form drops, the made-up parent entry of the Unix form, the rules
// for "." and "..", and the switch to day-first dates.
#include "transfer/listing.h"

#include <malloc.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "config/debug_log.h"
#include "config/messages.h"
#include "ftp/session.h"
#include "transfer/listing_mlsd.h"
#include "util/pool.h"

namespace {

constexpr char kParentRawLine[] =
    "drwxr-xr-x                                             UPPER DIRECTORY";
static_assert(sizeof(kParentRawLine) - 1 == 10 + 45 + 15);

using LineReader = int (*)(std::string_view, const std::tm&, ListingLine&);

LineReader reader_of(int form) {
  switch (form) {
    case LISTING_UNIX: return read_unix_line;
    case LISTING_OS2: return read_os2_line;
    case LISTING_OS2B: return read_os2b_line;
    case LISTING_NT: return read_nt_line;
    case LISTING_MLSD: return read_mlsd_line;
    default: return read_unisys_line;
  }
}

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// The next complete line of text (which ends at text[size], a NUL) at or
// after pos: from start to the line end at end, which is not part of it.
// Runs of line ends count as one. False when no line end follows.
bool next_line(const char* text, std::size_t size, std::size_t& pos, std::size_t& start,
               std::size_t& end) {
  while (pos < size && is_line_end(text[pos])) ++pos;
  start = pos;
  // A NUL the cutter left (where a name was cut) is inside the line.
  const std::size_t found = std::string_view(text + start, size - start).find_first_of("\r\n");
  if (found == std::string_view::npos) return false;
  end = start + found;
  pos = end + 1;
  return true;
}

int count_lines(const char* text, std::size_t size) {
  int n = 0;
  std::size_t pos = 0, start = 0, end = 0;
  while (next_line(text, size, pos, start, end)) ++n;
  return n;
}

FileEntry parent_entry() {
  FileEntry e;
  e.name = "..";
  e.ext_offset = 2;
  std::memcpy(e.rights, "drwxr-xr-x", 11);
  e.flags = FE_DIR | FE_NO_DATE;
  clear_time(e.time);
  e.raw_line = kParentRawLine;
  return e;
}

// Fills a fresh entry; line is already terminated in the text. A name that
// ends where the line ends shares its characters, any other (a link's, a
// Unisys name) is copied.
void fill_entry(FileEntry& e, std::string_view line, const ListingLine& got, ListingStore& store) {
  e.raw_line = line.data();
  e.flags = got.flags;
  std::memcpy(e.rights, got.rights, sizeof e.rights);
  e.rights[10] = '\0';
  e.size = got.size;
  e.time = got.time;
  const bool tail = got.name.data() + got.name.size() == line.data() + line.size();
  e.name = tail ? got.name.data() : store.copy(got.name);
  e.ext_offset = ext_offset_of(got.name);
}

// Shortens line to what comes before a NUL in it; true when there was one.
bool cut_at_nul(std::string_view& line) {
  const std::size_t nul = line.find('\0');
  if (nul == std::string_view::npos) return false;
  line = line.substr(0, nul);
  return true;
}

// An entry whose name a NUL cut: only its start is known, so it is shown
// with a mark that no listed name ends in and is of no kind, so that no
// command takes it for a file or a directory of that shorter name.
void add_cut_entry(FileEntry& e, std::string_view line, const ListingLine& got, ListingStore& store) {
  fill_entry(e, line, got, store);
  const std::string shown = std::string(got.name) + msg(M_NAME_CUT_MARK);
  e.name = store.copy(shown);
  e.ext_offset = static_cast<int>(shown.size());
  e.flags = FE_NAME_CUT | (got.flags & (FE_NO_DATE | FE_NO_CLOCK));
}

// Forms whose panel starts with "..", made up unless the server lists its own.
bool has_parent_row(int form) { return form == LISTING_UNIX || form == LISTING_MLSD; }

bool only_blanks(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Whether the name rules of the frame drop an entry of this form.
bool drop_by_name(int form, std::string_view name, const char* dir_path) {
  if (only_blanks(name)) return true;  // the line had no name
  if (form == LISTING_UNISYS) return false;
  if (name == ".") return true;
  // ".." leads nowhere at a drive root such as C:/
  bool drive_root = dir_path != nullptr && std::strlen(dir_path) == 3;
  return !has_parent_row(form) && drive_root && name == "..";
}

// Some servers put the day first; a first date field above 12 betrays them,
// and then every date of the listing is read that way. dates holds the two
// date fields of each entry.
void apply_day_first(std::vector<FileEntry>& entries,
                     const std::vector<std::pair<int, int>>& dates) {
  bool day_first = false;
  for (const auto& [first, second] : dates)
    if (first > 12) day_first = true;
  if (!day_first) return;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].time.tm_mday = dates[i].first;
    entries[i].time.tm_mon = dates[i].second - 1;
  }
}

}  // namespace

int listing_form(int server_kind) {
  switch (server_kind) {
    case 0: case 1: case 3: case 4: case 6: case 8: return LISTING_UNIX;
    case 2: return LISTING_OS2;
    case 5: return LISTING_OS2B;
    case 7: return LISTING_NT;
    case 9: return LISTING_UNISYS;
    default: return -1;
  }
}

RemoteDir* listing_slot(Session& s, int slot) {
  if (slot != -1) return &s.cache.current();
  return s.cache.take_new() < 0 ? nullptr : &s.cache.current();
}

void show_cache_full(Session& s) { report_notice(s, NOTICE_INFO, msg(M_CACHE_FULL), DIR_CACHE_SLOTS - 1); }

int parse_listing(Session& s, int server_kind, std::string text, int slot, const char* dir_path) {
  return parse_listing_in_form(s, listing_form(server_kind), std::move(text), slot, dir_path);
}

int parse_listing_in_form(Session& s, int form, std::string text, int slot, const char* dir_path) {
  if (form < LISTING_UNIX || form > LISTING_MLSD) return -1;
  report_status(s, "%s", msg(M_PARSING_LISTING));
  std::time_t now_seconds = std::time(nullptr);
  std::tm now{};
  localtime_r(&now_seconds, &now);

  RemoteDir* dir = listing_slot(s, slot);
  if (dir == nullptr) {
    // No orderly end with its usage text: the run cannot go on, and says why.
    show_cache_full(s);
    s.observer->ending();
    std::fprintf(stderr, msg(M_CACHE_FULL_END), DIR_CACHE_SLOTS - 1);
    std::exit(1);
  }
  // A fresh store: the old listing's texts go with its rows. The path is
  // the caller's to set again.
  auto store = std::make_shared<ListingStore>();
  const bool replaced = dir->store != nullptr;
  read_listing_in_form(form, std::move(text), dir_path, now, dir->entries, *store);
  dir->store = std::move(store);
  dir->form = form;
  // The old listing's rows and text were freed, but the allocator keeps
  // freed blocks inside its heap for itself: give their pages back, or
  // rereading a large directory grows the process each time.
  if (replaced) malloc_trim(0);
  dir->path = "";
  dir->count = static_cast<int>(dir->entries.size());
  dir->totals.forget();
  dir->cursor = 0;
  dir->first = 0;
  return 0;
}

int read_listing(int server_kind, std::string text, const char* dir_path, const std::tm& now,
                 std::vector<FileEntry>& entries, ListingStore& store) {
  return read_listing_in_form(listing_form(server_kind), std::move(text), dir_path, now, entries, store);
}

int read_listing_in_form(int form, std::string text, const char* dir_path, const std::tm& now,
                         std::vector<FileEntry>& entries, ListingStore& store) {
  if (form < LISTING_UNIX || form > LISTING_MLSD) return -1;
  if (form == LISTING_UNISYS) debug_log("Unisys parser entered\n");
  // The rows point into the text itself, which the store keeps: no line or
  // name is copied, each kept line is only terminated where it is cut.
  text.resize(ListingLineCutter().cut(text.data(), text.size()));
  store.text = std::move(text);
  char* all = store.text.data();
  const std::size_t size = store.text.size();
  LineReader reader = reader_of(form);

  std::vector<FileEntry>().swap(entries);  // the old rows give their memory back
  entries.reserve(static_cast<std::size_t>(count_lines(all, size)) + 2);
  use_huge_pages(entries.data(), entries.capacity() * sizeof(FileEntry));
  if (has_parent_row(form)) entries.push_back(parent_entry());
  const bool numeric_dates = form == LISTING_OS2 || form == LISTING_NT || form == LISTING_UNISYS;
  std::vector<std::pair<int, int>> dates;  // beside each entry, for the day-first switch

  std::size_t pos = 0, start = 0, end = 0;
  while (next_line(all, size, pos, start, end)) {
    std::string_view line(all + start, std::min<std::size_t>(end - start, LISTING_LINE_MAX));
    // A NUL cut the line: what follows it was dropped, so the name read is
    // only the start of the server's.
    const bool cut = cut_at_nul(line);
    if (line.size() < 2 || line[0] == 26) continue;
    if (form == LISTING_UNISYS && line[0] == ' ') continue;
    ListingLine parsed;
    clear_time(parsed.time);
    if (!reader(line, now, parsed)) continue;
    if (!cut && drop_by_name(form, parsed.name, dir_path)) continue;

    all[start + line.size()] = '\0';  // the line end, or where the line is cut
    if (!cut && has_parent_row(form) && parsed.name == "..") {
      // The server's own ".." replaces the made-up one.
      entries[0] = FileEntry{};
      fill_entry(entries[0], line, parsed, store);
      continue;
    }
    // A cut entry is a row like any other: its place and its date count.
    FileEntry& e = entries.emplace_back();
    if (cut)
      add_cut_entry(e, line, parsed, store);
    else
      fill_entry(e, line, parsed, store);
    e.index = static_cast<int>(entries.size() - 1);
    if (numeric_dates) dates.emplace_back(parsed.date1, parsed.date2);
  }

  if (numeric_dates) apply_day_first(entries, dates);
  if (form == LISTING_UNISYS) debug_log("Unisys parser ended\n");
  return 0;
}

std::size_t ListingLineCutter::cut(char* data, std::size_t size) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (is_line_end(c)) {
      data[kept++] = c;
      line_length_ = 0;
      dropping_ = false;
    } else if (dropping_) {
      continue;
    } else if (c == '\0') {
      // Kept, so that the reader knows the line's name was cut here.
      data[kept++] = '\0';
      dropping_ = true;
    } else if (line_length_ == LISTING_TEXT_LINE_MAX) {
      dropping_ = true;
    } else {
      data[kept++] = c;
      ++line_length_;
    }
  }
  return kept;
}

void clear_time(std::tm& t) {
  t = std::tm{};
  t.tm_mday = 1;
}

namespace {
// The digits of field from i on into value; false when they overflow.
bool read_digits(std::string_view field, std::size_t i, std::int64_t& value) {
  value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    int digit = field[i] - '0';
    if (value > (INT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

std::size_t skip_blanks(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  return i;
}
}  // namespace

std::int64_t listing_number(std::string_view field) {
  std::int64_t value;
  return read_digits(field, skip_blanks(field), value) ? value : INT64_MAX;
}

std::int64_t listing_size(std::string_view field) {
  const std::size_t i = skip_blanks(field);
  std::int64_t value;
  if (i < field.size() && field[i] == '-') return SIZE_UNKNOWN;
  return read_digits(field, i, value) ? value : SIZE_UNKNOWN;
}

int listing_int(std::string_view field) {
  std::int64_t v = listing_number(field);
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

std::string_view listing_columns(std::string_view line, std::size_t from, std::size_t to) {
  if (from >= line.size() || to < from) return {};
  return line.substr(from, to - from + 1);
}

std::string_view listing_rest(std::string_view line, std::size_t from) {
  return from < line.size() ? line.substr(from) : std::string_view();
}

int month_from_name(std::string_view f, int other_amj) {
  auto at = [&](std::size_t i) { return i < f.size() ? f[i] : '\0'; };
  switch (at(0)) {
    case 'J':
      if (at(1) == 'a') return 0;
      if (at(1) == 'u' && at(2) == 'n') return 5;
      if (at(1) == 'u' && at(2) == 'l') return 6;
      return other_amj;
    case 'F': return 1;
    case 'M':
      if (at(2) == 'r') return 2;
      if (at(2) == 'y') return 4;
      return other_amj;
    case 'A':
      if (at(1) == 'p') return 3;
      if (at(1) == 'u') return 7;
      return other_amj;
    case 'S': return 8;
    case 'O': return 9;
    case 'N': return 10;
    case 'D': return 11;
    default: return 0;
  }
}

void set_time_or_year(std::string_view field, const std::tm& now, std::tm& t) {
  if (field.find(':') != std::string_view::npos) {
    t.tm_hour = listing_int(listing_columns(field, 0, 1));
    t.tm_min = listing_int(field.size() > 3 ? field.substr(3) : std::string_view());
    t.tm_year = t.tm_mon > now.tm_mon ? now.tm_year - 1 : now.tm_year;
  } else {
    t.tm_year = listing_int(field) - 1900;
    t.tm_hour = 0;
    t.tm_min = 0;
  }
}

int read_fixed_columns(std::string_view line, const FixedColumns& c, ListingLine& out) {
  std::string_view name = listing_rest(line, c.name);
  if (name.empty()) return 0;
  bool dir = listing_columns(line, c.dir_mark, c.dir_mark + 2) == "DIR";
  out.flags = dir ? FE_DIR : FE_FILE;
  made_up_rights(out.rights, dir);
  out.size = listing_size(listing_columns(line, c.size_from, c.size_to));
  auto pair_at = [&](std::size_t col) { return listing_int(listing_columns(line, col, col + 1)); };
  out.date1 = pair_at(c.date1);
  out.date2 = pair_at(c.date2);
  out.time.tm_mon = out.date1 - 1;
  out.time.tm_mday = out.date2;
  out.time.tm_year = c.year_digits == 4
                        ? listing_int(listing_columns(line, c.year, c.year + 3)) - 1900
                        : two_digit_year(pair_at(c.year));
  out.time.tm_hour = pair_at(c.hour);
  out.time.tm_min = pair_at(c.minute);
  out.name = name;
  return 1;
}

int two_digit_year(int yy) { return yy < 70 ? yy + 100 : yy; }

void made_up_rights(char rights[11], int is_dir) {
  std::memcpy(rights, "-rw-rw-rw-", 11);
  if (is_dir) rights[0] = 'd';
}
