// Fetching remote files into memory and showing them.
#include "remote_ops/remote_view.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "config/messages.h"
#include "config/settings.h"
#include "core/display.h"
#include "ftp/exchange.h"
#include "ftp/site.h"
#include "panels/refresh.h"
#include "remote_ops/remote_context.h"
#include "term/screen.h"
#include "transfer/dircache.h"
#include "transfer/transfer2.h"
#include "ui/debug_log.h"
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

// Receives entry index of slot into the open file fd, from the slot's own
// directory only.
int receive_file(int fd, int slot, int index) {
  const RemoteDir& dir = site.dir_cache[slot];
  const std::string path = dir.path, name = dir.entries[index].name;
  const std::uint64_t size = static_cast<std::uint64_t>(dir.entries[index].size);
  int code = 0;
  const int result = SendToServer(&code, nullptr, "CWD %s", path.c_str());
  if (result != FTP_OK) return result;
  if (code != 2) return FTP_REFUSED;
  TransferProgress progress;
  progress.expected = size;
  progress.start = time_now();
  int files_done = 0;
  std::string shown = path;
  path_join(shown, name);
  const std::string command = "RETR " + name;
  return transfer2(TRANSFER_RECEIVE, command.c_str(), fd, size, DISPLAY_POPUP, &progress, 1,
                   &files_done, shown.c_str());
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

int fetch_contents(int slot, int index) {
  debug_log("caching file %s\n", site.dir_cache[slot].entries[index].name);
  std::string temp;
  const int fd = temp_create(temp);
  if (fd < 0) return FTP_FAILED;
  const int result = receive_file(fd, slot, index);
  close(fd);
  std::string data;
  const std::int64_t length = result == FTP_OK ? load_file(temp.c_str(), data) : -1;
  unlink(temp.c_str());
  if (result != FTP_OK) return result;
  if (length <= 0) return FTP_FAILED;
  site.dir_cache[slot].entries[index].contents = std::make_shared<std::string>(std::move(data));
  return FTP_OK;
}

void view_remote(int internal) {
  const FileEntry* entry = cursor_entry();
  if (entry == nullptr || !(entry->flags & FE_FILE)) return;
  const int saved_mode = display_mode;
  const int slot = site.cur_dir, index = site.dir_cache[slot].cursor;
  if (entry->contents == nullptr) {
    if (entry->size > VIEW_SIZE_WARN &&
        !message_box(MB_WARN | MB_YESNO, msg(M_TOO_BIG_FOR_INTVIEWER), entry->name,
                     static_cast<unsigned long long>(entry->size)))
      return;
    const int result = fetch_contents(slot, index);
    display_mode = saved_mode;
    if (result != FTP_OK) {
      refresh_display(REDRAW_ALL);
      return;
    }
    show_site_status();
  }
  const FileEntry& shown = site.dir_cache[slot].entries[index];
  const std::shared_ptr<std::string> contents = shown.contents;
  if (internal)
    view_buffer(contents->data(), contents->size(), shown.name);
  else
    view_external(*contents);
  display_mode = saved_mode;
  refresh_display(REDRAW_ALL);
}
