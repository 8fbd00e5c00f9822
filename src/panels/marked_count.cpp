// Counting marked files over the directory cache.
#include "panels/marked_count.h"

#include <algorithm>
#include <cstring>

#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "util/saturate.h"

int dir_contains(const char* dir, const char* path) {
  if (std::strcmp(dir, "/") == 0) return path[0] == '/';
  const std::size_t n = std::strlen(dir);
  // The prefix must end at a path boundary: dir "/a" holds "/a/b" but not "/ab", where path[2] is
  // 'b'.
  return std::strncmp(path, dir, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

MarkedCount count_marked(int subtree_only) {
  MarkedCount count;
  if (!site.set_up) return count;
  const bool have_current = !site.cache.empty();
  for (const RemoteDir& dir : site.cache) {
    if (subtree_only && !(have_current && dir_contains(current_dir().path, dir.path))) continue;
    int marked_here = 0;
    for (const FileEntry& entry : dir.entries) {
      // Marked directories are not counted; dirs counts directories holding marked files.
      if ((entry.flags & FE_MARKED) && !(entry.flags & FE_DIR)) {
        marked_here++;
        count.bytes = add_size(count.bytes, entry.size);
      }
    }
    // sat_add holds files at its largest value instead of overflowing.
    count.files = sat_add(count.files, marked_here);
    if (marked_here) count.dirs++;
  }
  return count;
}
