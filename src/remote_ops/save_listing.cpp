// Saving the listing: a header naming the site and directory, the lines as
// the server sent them, and a footer with the count and the bytes in files.
#include "remote_ops/save_listing.h"

#include <cstdint>
#include <cstdio>

#include "config/messages.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"
#include "ui/dialog.h"
#include "util/saturate.h"

std::string listing_text(const RemoteDir& dir, const std::string& host) {
  char line[LISTING_LINE_MAX + 1 + 4096];
  std::snprintf(line, sizeof line, msg(M_LISTING_HEADER), host.c_str(), dir.path);
  std::string text = line;
  std::uint64_t bytes = 0;
  const int count = entries_held(dir);
  for (int i = 0; i < count; i++) {
    const FileEntry& entry = dir.entries[i];
    text += entry.raw_line;
    text += '\n';
    if (entry.flags & FE_FILE) bytes = add_size(bytes, entry.size);
  }
  std::snprintf(line, sizeof line, msg(M_LISTING_FOOTER),
                count_text(M_N_ENTRIES, M_N_ENTRIES1, count).c_str(), static_cast<unsigned long long>(bytes));
  return text + line;
}

void save_listing(const char* name) {
  std::FILE* file = std::fopen(name, "w");
  if (file == nullptr) {
    message_box(MB_ERROR, msg(M_CANNOT_OPEN), name);
    return;
  }
  const std::string text = listing_text(current_dir(), site.host);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // A full disk may show only when the buffer is flushed at the close.
  if (std::fclose(file) != 0 || !written) {
    message_box(MB_ERROR, msg(M_CANNOT_OPEN), name);
    return;
  }
  message_box(MB_INFO, "%s", msg(M_LISTING_SAVED));
}
