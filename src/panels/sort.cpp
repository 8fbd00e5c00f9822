#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ftp/site.h"
#include "panels/panel.h"

int compare_mode = SORT_NAME, compare_direction = 1;

namespace {

struct Weights {
  int name, ext, size, time;
};

Weights weights_of(int mode) {
  switch (mode) {
    case SORT_NAME: return {100, 10, 0, 0};
    case SORT_EXT: return {10, 100, 0, 0};
    case SORT_SIZE: return {10, 0, -100, 0};
    case SORT_TIME: return {10, 0, 0, 100};
    default: return {0, 0, 0, 0};
  }
}

int sign(std::int64_t v) { return (v > 0) - (v < 0); }

std::int64_t time_key(const std::tm& t) {
  std::int64_t key = static_cast<std::int64_t>(t.tm_year) * 12 + t.tm_mon;
  key = ((key * 31 + t.tm_mday) * 24 + t.tm_hour) * 60 + t.tm_min;
  return key * 60 + t.tm_sec;
}

bool is_dotdot(const FileEntry& e) { return std::strcmp(e.name, "..") == 0; }
bool is_dir(const FileEntry& e) { return (e.flags & FE_DIR) != 0; }

const char* extension(const FileEntry& e) {
  const int len = static_cast<int>(std::strlen(e.name));
  return e.name + std::clamp(e.ext_offset, 0, len);
}

}  // namespace

int compare_entries(const FileEntry& a, const FileEntry& b) {
  // Two ".." must compare equal, or the sort would see an entry that goes
  // before itself.
  const bool a_up = is_dotdot(a), b_up = is_dotdot(b);
  if (a_up || b_up) return b_up - a_up;
  if (compare_mode == SORT_NONE) return sign(static_cast<std::int64_t>(a.index) - b.index);
  const Weights w = weights_of(compare_mode);
  const int name = sign(strcasecmp(a.name, b.name));
  const int ext = sign(strcasecmp(extension(a), extension(b)));
  const int size = is_dir(a) ? 0 : sign(a.size - b.size);
  const int time = sign(time_key(a.time) - time_key(b.time));
  const int dirs = is_dir(a) == is_dir(b) ? 0 : is_dir(a) ? 1 : -1;
  const int keys = w.name * name + w.ext * ext + w.size * size + w.time * time;
  return keys * compare_direction - 1000 * dirs;
}

void sort_entries(FileEntry* entries, int count, int mode, int direction) {
  if (entries == nullptr || count <= 0) return;
  compare_mode = mode;
  compare_direction = direction;
  std::stable_sort(entries, entries + count,
                   [](const FileEntry& a, const FileEntry& b) { return compare_entries(a, b) < 0; });
}

int find_entry(const FileEntry* entries, int count, const char* name) {
  for (int i = 0; i < count; i++)
    if (strcasecmp(entries[i].name, name) == 0) return i;
  return -1;
}

void sort_remote_dir() {
  RemoteDir* dir = remote_panel_dir();
  if (dir != nullptr) sort_panel_dir(*dir, site.remote_sort, site.remote_sort_dir);
}

void locate_remote_entry(const char* name) {
  RemoteDir* dir = remote_panel_dir();
  if (dir != nullptr && locate_entry(*dir, name) >= 0) scroll_to_cursor();
}
