#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "ftp/session.h"
#include "panels/panel.h"

int compare_mode = SORT_NAME, compare_direction = 1;

namespace {

int sign(std::int64_t v) { return (v > 0) - (v < 0); }

std::int64_t time_key(const std::tm& t) {
  std::int64_t key = static_cast<std::int64_t>(t.tm_year) * 12 + t.tm_mon;
  key = ((key * 31 + t.tm_mday) * 24 + t.tm_hour) * 60 + t.tm_min;
  return key * 60 + t.tm_sec;
}

bool is_dotdot(const FileEntry& e) { return std::strcmp(e.name, "..") == 0; }
bool is_dir(const FileEntry& e) { return (e.flags & FE_DIR) != 0; }

const char* extension(const FileEntry& e) {
  // The offset may not be trusted, but the name need not be scanned past it.
  const int len = static_cast<int>(strnlen(e.name, std::max(e.ext_offset, 0)));
  return e.name + std::clamp(e.ext_offset, 0, len);
}

int by_name(const FileEntry& a, const FileEntry& b) { return sign(strcasecmp(a.name, b.name)); }
int by_ext(const FileEntry& a, const FileEntry& b) {
  return sign(strcasecmp(extension(a), extension(b)));
}

// The keys of a mode, the deciding one first: a later key only breaks ties
// of the earlier ones. Largest size first; directories have no size.
int by_keys(int mode, const FileEntry& a, const FileEntry& b) {
  int first = 0;
  switch (mode) {
    case SORT_NAME:
      first = by_name(a, b);
      return first != 0 ? first : by_ext(a, b);
    case SORT_EXT:
      first = by_ext(a, b);
      break;
    case SORT_SIZE:
      first = is_dir(a) ? 0 : -sign(a.size - b.size);
      break;
    case SORT_TIME:
      first = sign(time_key(a.time) - time_key(b.time));
      break;
    default:
      return 0;
  }
  return first != 0 ? first : by_name(a, b);
}

bool goes_before(const FileEntry& a, const FileEntry& b) { return compare_entries(a, b) < 0; }

// Positions 0 to count - 1 of entries in the order of compare_entries();
// equal entries keep their listing order.
std::vector<int> sorted_positions(const FileEntry* entries, int count) {
  std::vector<int> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [entries](int a, int b) { return goes_before(entries[a], entries[b]); });
  return order;
}

// Puts entries[order[i]] at position i, one cycle of the permutation at a
// time, each entry moved once; order ends as the identity.
void apply_order(FileEntry* entries, std::vector<int>& order) {
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    if (order[i] == i) continue;
    FileEntry held = std::move(entries[i]);
    int j = i;
    while (order[j] != i) {
      const int from = order[j];
      entries[j] = std::move(entries[from]);
      order[j] = j;
      j = from;
    }
    entries[j] = std::move(held);
    order[j] = j;
  }
}

}  // namespace

int compare_entries(const FileEntry& a, const FileEntry& b) {
  // Two ".." must compare equal, or the sort would see an entry that goes
  // before itself.
  const bool a_up = is_dotdot(a), b_up = is_dotdot(b);
  if (a_up || b_up) return b_up - a_up;
  if (compare_mode == SORT_NONE) return sign(static_cast<std::int64_t>(a.index) - b.index);
  if (is_dir(a) != is_dir(b)) return is_dir(a) ? -1 : 1;
  return by_keys(compare_mode, a, b) * compare_direction;
}

void sort_entries(FileEntry* entries, int count, int mode, int direction) {
  if (entries == nullptr || count <= 0) return;
  compare_mode = mode;
  compare_direction = direction;
  // Servers mostly list by name already: then a stable sort would move
  // nothing, and one pass tells.
  if (std::is_sorted(entries, entries + count, goes_before)) return;
  // Sorting positions moves 4-byte numbers instead of whole entries, and
  // needs no copy of the entries.
  std::vector<int> order = sorted_positions(entries, count);
  apply_order(entries, order);
}

int find_entry(const FileEntry* entries, int count, const char* name) {
  for (int i = 0; i < count; i++)
    if (strcasecmp(entries[i].name, name) == 0) return i;
  return -1;
}

void sort_remote_dir() {
  RemoteDir* dir = remote_panel_dir();
  if (dir != nullptr) sort_panel_dir(*dir, remote_panel.sort, remote_panel.sort_dir);
}

void locate_remote_entry(const char* name) {
  RemoteDir* dir = remote_panel_dir();
  if (dir != nullptr && locate_entry(*dir, name) >= 0) scroll_to_cursor();
}
