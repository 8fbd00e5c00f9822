// Fetching remote files into memory and showing them.
#include "remote_ops/remote_view.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "config/debug_log.h"
#include "config/messages.h"
#include "config/settings.h"
#include "core/display.h"
#include "ftp/server_dir.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/refresh.h"
#include "remote_ops/remote_context.h"
#include "term/screen.h"
#include "transfer/transfer2.h"
#include "ui/dialog.h"
#include "ui/viewer.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

// Writes all of data to fd; false when any of it could not be written.
bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Receives entry index of slot into data, from the slot's own directory
// only, stopping once past limit bytes.
FtpResult receive_file(std::string& data, int slot, int index, std::uint64_t limit) {
  const RemoteDir& dir = site.cache.slot(slot);
  const std::string path = dir.path, name = dir.entries[index].name;
  // An unknown (negative) size is no size to expect.
  const std::uint64_t size =
      static_cast<std::uint64_t>(std::max<std::int64_t>(dir.entries[index].size, 0));
  int code = 0;
  const FtpResult result = ChangeServerDir(site, &code, path.c_str());
  if (result != FTP_OK) return result;
  if (code != 2) return FTP_REFUSED;
  TransferProgress progress;
  progress.expected = size;
  progress.start = time_now();
  int files_done = 0;
  std::string shown = path;
  path_join(shown, name);
  const std::string command = "RETR " + name;
  return transfer2(site, TRANSFER_RECEIVE, command.c_str(), ReceiveSink(data), size, DISPLAY_POPUP,
                   &progress, 1, &files_done, shown.c_str(), 0, nullptr, limit);
}

// Asks before fetching a file for viewing when it is large.
int confirm_view_size(const FileEntry& entry) {
  if (!confirm_fetch_start(entry)) return 0;
  // A file past the limit has had its own question.
  const auto size = static_cast<unsigned long long>(entry.size);
  if (entry.size <= VIEW_SIZE_WARN || size > mib_limit(settings.max_view_size)) return 1;
  return message_box(MB_WARN | MB_YESNO, msg(M_TOO_BIG_FOR_INTVIEWER), entry.name, size);
}

// The external viewer gets its own copy in a private temporary file, on a
// terminal given back to it for the while.
void view_external(const std::string& contents) {
  std::string name;
  const int fd = temp_create(name);
  if (fd < 0) return;
  const bool written = write_all(fd, contents);
  if (close(fd) != 0 || !written) {
    unlink(name.c_str());
    return;
  }
  const std::string command = settings.text_viewer + " " + shell_quote(name);
  screen_close();
  const int status = std::system(command.c_str());
  (void)status;  // whatever the viewer did, the screen comes back
  screen_open();
  unlink(name.c_str());
}

}  // namespace

int confirm_fetch_start(const FileEntry& entry) {
  const int mib = std::max(settings.max_view_size, 1);
  if (entry.size <= 0 || static_cast<std::uint64_t>(entry.size) <= mib_limit(mib)) return 1;
  char buttons[256];
  std::snprintf(buttons, sizeof buttons, msg(M_VIEW_LIMIT_BUTTONS), mib);
  return ask_box(MB_WARN, msg(M_VIEW_TOO_LARGE), buttons, entry.name,
                 static_cast<unsigned long long>(entry.size), mib) == 1;
}

FtpResult fetch_file(int slot, int index, std::uint64_t limit, std::string& data) {
  debug_log("fetching file %s\n", site.cache.slot(slot).entries[index].name);
  std::string received;
  const FtpResult result = receive_file(received, slot, index, limit);
  if (result != FTP_OK && result != FTP_TOO_LARGE) return result;
  // The receive stops a block past the limit at most: only the limit is kept.
  if (result == FTP_TOO_LARGE && received.size() > limit) received.resize(limit);
  // Growth left room at the end, which a kept file need not hold.
  if (received.capacity() - received.size() > received.size() / 8) received.shrink_to_fit();
  data = std::move(received);
  return result;
}

int view_remote(int internal) {
  const FileEntry* entry = cursor_entry();
  if (entry == nullptr || !(entry->flags & FE_FILE)) return NO_REDRAW;
  const int saved_mode = display_mode;
  const int slot = site.cache.current_slot(), index = site.cache.slot(slot).cursor;
  std::shared_ptr<std::string> contents = entry->contents;
  if (contents == nullptr) {
    if (!confirm_view_size(*entry)) return NO_REDRAW;
    const std::uint64_t limit = mib_limit(settings.max_view_size);
    auto data = std::make_shared<std::string>();
    const FtpResult result = fetch_file(slot, index, limit, *data);
    display_mode = saved_mode;
    if (result != FTP_OK && result != FTP_TOO_LARGE) return REDRAW_ALL;
    show_site_status();
    // Only a whole file is kept for later; the beginning of one is shown once.
    FileEntry& fetched = site.cache.slot(slot).entries[index];
    if (result == FTP_OK) fetched.contents = data;
    if (result == FTP_TOO_LARGE)
      message_box(MB_INFO, msg(M_VIEW_CUT), static_cast<int>(limit >> 20), fetched.name);
    contents = std::move(data);
  }
  const FileEntry& shown = site.cache.slot(slot).entries[index];
  if (internal)
    view_file_text(*contents, shown.name);
  else
    view_external(*contents);
  display_mode = saved_mode;
  return REDRAW_ALL;
}
