// Counting marked files over the directory cache, and the logoff question.
#include "core/marks.h"

#include <algorithm>

#include "config/messages.h"
#include "ftp/site.h"
#include "ui/dialog.h"

MarkedCount count_marked(int subtree_only) {
  MarkedCount count;
  if (!site.set_up) return count;
  const int slots = std::min<int>(site.dir_count, site.dir_cache.size());
  const bool have_current = site.cur_dir >= 0 && site.cur_dir < slots;
  for (int slot = 0; slot < slots; slot++) {
    const RemoteDir& dir = site.dir_cache[slot];
    if (subtree_only && !(have_current && dir_contains(current_dir().path, dir.path))) continue;
    int marked_here = 0;
    for (const FileEntry& entry : dir.entries) {
      if ((entry.flags & FE_MARKED) && !(entry.flags & FE_DIR)) {
        marked_here++;
        count.bytes += static_cast<std::uint32_t>(entry.size);
      }
    }
    count.files += marked_here;
    if (marked_here) count.dirs++;
  }
  return count;
}

int confirm_logoff() {
  if (!site.connected) return 1;
  MarkedCount marked = count_marked(0);
  if (marked.files > 0)
    return message_box(MB_YESNO, msg(M_LOGOFF_MARKED), marked.files, marked.dirs,
                       static_cast<unsigned long long>(marked.bytes));
  return message_box(MB_YESNO, msg(M_REALLY_LOGOFF), site.host.c_str());
}
