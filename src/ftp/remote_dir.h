// The records of the remote directory cache: one cached listing and its rows.
#pragma once
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// FileEntry flags.
constexpr int FE_MARKED = 1;  // marked by the user
constexpr int FE_DIR = 2;     // directory
constexpr int FE_LINK = 4;    // symbolic link
constexpr int FE_FILE = 8;    // regular file: the only kind marked, viewed or transferred as a file
constexpr int FE_NO_CLOCK = 16;  // the listing gave a year and no time of day
constexpr int FE_NO_DATE = 32;   // no date at all (the ".." row made up for the panel)
constexpr int FE_NAME_CUT = 64;  // a NUL cut the listed name: its real name is unknown (see read_listing)

// Slots of the directory cache, the placeholder slot 0 included.
constexpr int DIR_CACHE_SLOTS = 8192;

// Longest listing line kept; longer lines are cut.
constexpr int LISTING_LINE_MAX = 1023;
// Longest line of a listing's text held in memory: the rest of a longer line
// is dropped as it is read, so one endless line costs no more than this.
constexpr std::size_t LISTING_TEXT_LINE_MAX = 65536;

// One row of a listing. A large directory holds 100,000 of them, so the
// members are ordered to leave no padding and the contents are a pointer.
struct FileEntry {
  int index = 0;                  // position in the listing as received; ".." has 0
  int ext_offset = 0;             // see ext_offset_of()
  const char* name = "";          // the directory's ListingStore
  char rights[11] = "";           // such as "drwxr-xr-x"
  int flags = 0;                  // FE_* bits
  std::int64_t size = 0;          // bytes; 64-bit so that files of 4 GiB and more keep their size
  std::tm time{};                 // modification time as listed, local time (see exact_time())
  const char* raw_line = "";      // the directory's ListingStore, at most LISTING_LINE_MAX characters
  std::shared_ptr<std::string> contents;  // the file's data once fetched; null while not in memory
  const char* description = nullptr;      // the directory's ListingStore, or none
};

// Whether a listed time is exact: a machine listing (MLSD) gives the instant
// to the second, kept as local time with its zone and offset (tm_zone,
// tm_gmtoff) as localtime_r fills them; the column readers give the clock
// fields alone and leave the zone unset, so their instant is a guess.
inline bool exact_time(const std::tm& t) { return t.tm_zone != nullptr; }

// The counts of a panel's status line: entries that are not directories,
// and those of them that are marked; and the marked directories.
struct PanelTotals {
  int files = 0, marked = 0, marked_dirs = 0;
  std::int64_t bytes = 0, marked_bytes = 0;
};
// The totals a panel directory keeps between redraws, so a cursor key on a
// large directory does not add up every entry again. Whatever changes the
// entries or their marks calls forget().
struct TotalsCache {
  PanelTotals sums;
  bool known = false;
  void forget() { known = false; }
};

// The texts a cached listing's rows point into. Each listing has its own, so
// that reading it again or reusing its slot gives the memory back.
struct ListingStore {
  std::string text;                // the listing, each kept line terminated in place
  std::deque<std::string> copies;  // texts held apart: names cut out of lines, descriptions, the path
  const char* copy(std::string_view s) { return copies.emplace_back(s).c_str(); }
};

// One cached remote directory.
struct RemoteDir {
  const char* path = "";            // absolute path on the server, in store (or a static text)
  std::shared_ptr<ListingStore> store;  // what path and the entries' texts point into
  int count = 0;                    // number of entries, ".." included
  std::vector<FileEntry> entries;   // count elements
  int cursor = 0;                   // entry under the panel's cursor
  int first = 0;                    // entry on the panel's first file row
  mutable TotalsCache totals;       // see panel_totals()
  int form = 0;                     // the ListingForm its text is read in
};

// The cache of listings of one connection. Slot 0 is the placeholder shown
// before any directory was entered; real directories take slots 1 and up in
// the order they were first entered, and one slot is shown. Slots never
// move or go while the cache lives (a reread replaces a listing in place),
// so callers keep indices: a reference dies when the cache grows.
class DirCache {
 public:
  // Back to the placeholder alone, named placeholder and shown: every
  // listing held before is given back.
  void reset(const char* placeholder) {
    std::vector<RemoteDir>().swap(slots_);
    slots_.emplace_back().path = placeholder;
    current_ = 0;
  }
  bool empty() const { return slots_.empty(); }  // not even the placeholder: no site set up
  int count() const { return static_cast<int>(slots_.size()); }  // the placeholder included
  bool entered() const { return slots_.size() > 1; }  // a directory has been entered
  bool full() const { return count() >= DIR_CACHE_SLOTS; }
  int current_slot() const { return current_; }
  RemoteDir& current() { return slots_[static_cast<std::size_t>(current_)]; }
  RemoteDir& slot(int i) { return slots_[static_cast<std::size_t>(i)]; }
  const RemoteDir& slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }
  // The shown slot, or nullptr when there is none.
  RemoteDir* shown() { return empty() ? nullptr : &current(); }
  // The slot (1 and up) that holds path, or 0 when it is not cached.
  int find(std::string_view path) const {
    for (int i = 1; i < count(); ++i)
      if (path == slot(i).path) return i;
    return 0;
  }
  // Shows slot i, which must be in use.
  void show(int i) { current_ = i; }
  // Adds dir after the last slot: its index, or -1 when the cache is full.
  int add(RemoteDir dir) {
    if (full()) return -1;
    slots_.push_back(std::move(dir));
    return count() - 1;
  }
  // An empty slot after the last, shown: its index, or -1 when full.
  int take_new() {
    const int i = add(RemoteDir{});
    if (i > 0) current_ = i;
    return i;
  }
  // All slots as one list, for code written over a plain list of slots
  // (the slots may change there, their number must not).
  const std::vector<RemoteDir>& slots() const { return slots_; }
  std::vector<RemoteDir>& slots() { return slots_; }
  // The slots in use, the placeholder first.
  std::vector<RemoteDir>::iterator begin() { return slots_.begin(); }
  std::vector<RemoteDir>::iterator end() { return slots_.end(); }
  std::vector<RemoteDir>::const_iterator begin() const { return slots_.begin(); }
  std::vector<RemoteDir>::const_iterator end() const { return slots_.end(); }

 private:
  std::vector<RemoteDir> slots_;
  int current_ = 0;
};

// Copies text into dir's store (made when it has none) for as long as the
// listing lives.
inline const char* keep_text(RemoteDir& dir, std::string_view text) {
  if (dir.store == nullptr) dir.store = std::make_shared<ListingStore>();
  return dir.store->copy(text);
}

// Where the extension of a name starts: just after its last ".", unless that
// dot is the first character; otherwise the length of the name.
inline int ext_offset_of(std::string_view name) {
  const void* found = name.empty() ? nullptr : memrchr(name.data(), '.', name.size());
  const char* dot = static_cast<const char*>(found);
  if (dot == nullptr || dot == name.data()) return static_cast<int>(name.size());
  return static_cast<int>(dot - name.data() + 1);
}
