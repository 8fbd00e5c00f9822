// Directory listing readers: turn the text a server sends for LIST into the
// rows of a cached directory. One reader per listing form; the frame common to
// all of them (line splitting, the made-up parent entry, day-first dates, the
// cache slot) lives in listing.cpp.
#pragma once

struct Session;
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/remote_dir.h"

// The listing forms the program reads.
enum ListingForm : int {
  LISTING_UNIX = 0,    // server kinds 0, 1, 3, 4, 6, 8
  LISTING_OS2 = 1,     // kind 2
  LISTING_OS2B = 2,    // kind 5: NeoLogic and Hethmon servers on OS/2
  LISTING_NT = 3,      // kind 7
  LISTING_UNISYS = 4,  // kind 9
  LISTING_MLSD = 5,    // machine listings (MLSD), from any kind of server
};

// The form a server kind lists in; -1 for a kind outside 0 to 9.
int listing_form(int server_kind);

// Keeps a listing's text within bounds as it is read, block by block: a NUL
// byte is kept and the rest of its line dropped, and a line longer than LISTING_TEXT_LINE_MAX is cut
// there; what follows either up to the line end is dropped.
class ListingLineCutter {
 public:
  // Filters the block in place; returns the length kept at its start.
  std::size_t cut(char* data, std::size_t size);

 private:
  std::size_t line_length_ = 0;  // of the line being read, as kept
  bool dropping_ = false;        // the rest of the current line is dropped
};

// Reads a listing into the cache: slot -1 puts it into a new slot that
// becomes current, any other value reloads the current slot. A line a NUL cut
// gives an entry flagged FE_NAME_CUT, its name marked; a last line without a line end is not read. The text becomes the
// slot's own storage of the rows' lines and names (the slot's old storage is
// released), so callers hand it over with std::move. dir_path only serves the
// rules for ".." at a drive root. Shows the parsing popup. A full cache ends
// the program with status 1. Returns 0, or -1 for a server kind outside 0 to
// 9 (nothing changed; the caller reports it).
int parse_listing(Session& s, int server_kind, std::string text, int slot, const char* dir_path);
// The same for a listing in form (a ListingForm), which the slot keeps, so
// that the listing's text is always read the way it was received. Returns
// -1 for an unknown form.
int parse_listing_in_form(Session& s, int form, std::string text, int slot, const char* dir_path);

// Tells the user that the cache holds as many directories as it can.
void show_cache_full(Session& s);

// The slot a listing goes into: for slot -1 a new slot, which becomes
// current; otherwise the current slot. nullptr when the cache is full.
RemoteDir* listing_slot(Session& s, int slot);

// The reading itself, without the cache and the screen: fills entries from
// text as the reader of server_kind sees it, with now as the current local
// time; the text becomes store's, which the entries point into. Returns 0, or
// -1 for a server kind outside 0 to 9 (entries and store untouched).
int read_listing(int server_kind, std::string text, const char* dir_path, const std::tm& now,
                 std::vector<FileEntry>& entries, ListingStore& store);
// The same by listing form: -1 for a form outside ListingForm.
int read_listing_in_form(int form, std::string text, const char* dir_path, const std::tm& now,
                         std::vector<FileEntry>& entries, ListingStore& store);

// The size of an entry whose listing gave none that can be believed.
constexpr std::int64_t SIZE_UNKNOWN = -1;

// What a form's line reader found in one accepted line.
struct ListingLine {
  int flags = 0;             // FE_DIR, FE_LINK or FE_FILE
  char rights[11] = "";
  std::int64_t size = 0;
  std::tm time{};            // cleared, then filled
  std::string_view name;     // part of the line read
  int date1 = 0, date2 = 0;  // first and second date fields as listed (forms with numeric dates)
};

// The line readers: 1 with out filled when the line fits the form, 0 to drop it.
// line is at most LISTING_LINE_MAX characters and at least 2.
int read_unix_line(std::string_view line, const std::tm& now, ListingLine& out);
int read_os2_line(std::string_view line, const std::tm& now, ListingLine& out);
int read_os2b_line(std::string_view line, const std::tm& now, ListingLine& out);
int read_nt_line(std::string_view line, const std::tm& now, ListingLine& out);
int read_unisys_line(std::string_view line, const std::tm& now, ListingLine& out);

// Helpers shared by the readers.

// 00:00:00 on 1 January 1900, every other field 0.
void clear_time(std::tm& t);
// Decimal number after leading blanks, up to the first non-digit; 0 without
// digits; stops growing at the largest value instead of overflowing.
std::int64_t listing_number(std::string_view field);
int listing_int(std::string_view field);
// A size field: listing_number(), but a negative size or one too large to
// hold is unknown (SIZE_UNKNOWN).
std::int64_t listing_size(std::string_view field);
// Characters from..to (inclusive) of line, shortened where the line ends.
std::string_view listing_columns(std::string_view line, std::size_t from, std::size_t to);
// Characters from column from to the end; empty where the line ends before.
std::string_view listing_rest(std::string_view line, std::size_t from);
// Month 0 to 11 from a month name by its letters (Jan, Feb ...); a name that
// starts with A, J or M but fits no month gives other_amj, any other name 0.
int month_from_name(std::string_view field, int other_amj);
// Completes a time-or-year field: "HH:MM" is a time in the current year (or
// the one before when t's month lies after now's), anything else a year at
// 00:00. t's month must be set.
void set_time_or_year(std::string_view field, const std::tm& now, std::tm& t);
// Years since 1900 for a two-digit year: 70 to 99 are 1970 to 1999, 00 to 69
// are 2000 to 2069.
int two_digit_year(int yy);
// Where the fields of a fixed-column line with numeric dates start (the
// OS/2 and Windows NT forms): two-character fields for the date and time.
struct FixedColumns {
  std::size_t size_from, size_to;
  std::size_t dir_mark;  // "DIR" here marks a directory
  std::size_t date1, date2, year, hour, minute;
  std::size_t name;
  std::size_t year_digits = 2;  // 4: the year is written whole
};
// Reads such a line; 0 when it has no name.
int read_fixed_columns(std::string_view line, const FixedColumns& c, ListingLine& out);

// "-rw-rw-rw-", or "drw-rw-rw-" for a directory, for forms without rights.
void made_up_rights(char rights[11], int is_dir);
