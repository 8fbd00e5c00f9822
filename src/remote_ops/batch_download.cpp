// Downloads of the marked files of the current directory, of the file under
// the cursor under a typed name, and of a file named by its remote path.
#include <ctime>
#include <string>
#include <vector>

#include "config/messages.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/local_dir.h"
#include "panels/refresh.h"
#include "panels/status_popup.h"
#include "remote_ops/batch.h"
#include "remote_ops/batch_progress.h"
#include "remote_ops/parallel_batch.h"
#include "remote_ops/remote_context.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "util/text.h"

namespace {

// One file of the current directory, under typed_name or else its own
// name (transfer_file refuses a name that could reach outside the local
// directory).
FtpResult fetch_entry(Batch& batch, const FileEntry& entry, const char* typed_name) {
  return batch.transfer(TRANSFER_RECEIVE, entry.name, current_dir().path,
                        typed_name != nullptr ? typed_name : entry.name, "", entry.size,
                        entry.time);
}

bool any_dir_marked(const RemoteDir& dir) {
  const int count = entries_held(dir);
  for (int i = 0; i < count; i++)
    if ((dir.entries[i].flags & (FE_DIR | FE_MARKED)) == (FE_DIR | FE_MARKED)) return true;
  return false;
}

// Marked directories are fetched by the tree download, not by this one:
// the file under the cursor would be a surprise.
void point_to_tree_download() {
  const std::string key =
      command_key_hook != nullptr ? command_key_hook(CMD_DOWNLOAD_ALL_DIRS) : "";
  message_box(MB_INFO, msg(M_NO_FILES_MARKED), key.c_str());
}

// The marked files over several connections at once.
void fetch_marked_parallel(Batch& batch) {
  const RemoteDir& dir = current_dir();
  std::vector<ParallelFile> files;
  std::vector<int> entry_of;
  for (int i = 0; i < entries_held(dir); i++) {
    const FileEntry& entry = dir.entries[i];
    if (!is_batch_file(entry)) continue;
    files.push_back(ParallelFile{entry.name, dir.path, entry.name, "", entry.size, entry.time});
    entry_of.push_back(i);
  }
  run_parallel(batch, TRANSFER_RECEIVE, dir.path, files, [&entry_of](int file, FtpResult result) {
    FileEntry& entry = current_dir().entries[entry_of[static_cast<std::size_t>(file)]];
    return file_outcome(MARKED_BATCH, result, entry, entry.name);
  });
}

}  // namespace

std::string (*command_key_hook)(CommandCode) = nullptr;

int transfer_finished(const BatchTally& tally) {
  site.unattended = 0;  // a later single download asks again
  // The batch unmarked what it sent, and a window opened on the way may have
  // counted the marks before that: every listing adds up again.
  for (RemoteDir& dir : site.cache) dir.totals.forget();
  announce_transfer_end(tally);
  read_local_dir(nullptr);
  display_mode = DM_REMOTE;
  return REDRAW_ALL;
}

BatchTally download_marked(const char* local_name) {
  RemoteDir& dir = current_dir();
  const MarkedFiles marked = marked_files(dir);
  Batch batch(marked.bytes, local_name != nullptr ? 1 : marked.files);
  status_popup("%s", msg(M_STARTING_TRANSFER));
  if (!enter_remote_dir(dir.path)) {
    batch.fail_untried();
    return batch.tally();
  }
  if (local_name == nullptr) batch.note_cut_names(dir);
  if (local_name == nullptr && parallel_wanted(marked.files)) {
    fetch_marked_parallel(batch);
    return end_batch(batch);
  }
  for (int i = 0; i < entries_held(current_dir()); i++) {
    if (local_name != nullptr && i != current_dir().cursor) continue;
    FileEntry& entry = current_dir().entries[i];
    if (!is_batch_file(entry)) continue;
    const FtpResult result = fetch_entry(batch, entry, local_name);
    if (file_outcome(MARKED_BATCH, result, entry, entry.name)) break;
  }
  return end_batch(batch);
}

int download() {
  RemoteDir& dir = current_dir();
  BatchTally tally;
  if (marked_files(dir).files > 0) {
    if (!message_box(MB_YESNO, "%s", msg(M_REALLY_TRANSFER_FROM))) return NO_REDRAW;
    site.unattended = 1;
    tally = download_marked(nullptr);
  } else if (any_dir_marked(dir)) {
    point_to_tree_download();
    return NO_REDRAW;
  } else {
    if (dir.cursor < 0 || dir.cursor >= entries_held(dir)) return NO_REDRAW;
    if (refuse_cut_name(&dir.entries[dir.cursor])) return REDRAW_ALL;
    if (!(dir.entries[dir.cursor].flags & FE_FILE)) return NO_REDRAW;
    std::string name = dir.entries[dir.cursor].name;
    if (entry_field(msg(M_ENTER_RETRIEVE_AS), name, INPUT_TEXT_SIZE, EF_FILE) == EDIT_CANCELLED ||
        name.empty())
      return NO_REDRAW;
    const int cursor = dir.cursor;
    dir.entries[cursor].flags |= FE_MARKED;
    site.unattended = 0;
    tally = download_marked(name.c_str());
    current_dir().entries[cursor].flags &= ~FE_MARKED;
  }
  return transfer_finished(tally);
}

BatchTally download_by_name(const char* remote_path, const char* local_name) {
  Batch batch(0, 1);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // A relative path is taken from the current directory: only there.
  FtpResult result = FTP_FAILED;
  if (enter_remote_dir(current_dir().path))
    result = batch.transfer(TRANSFER_RECEIVE, remote_path, current_dir().path, local_name, "", 0,
                            local);
  else
    batch.fail_untried();
  if (result == FTP_OK) return end_batch(batch);
  log_outcome(result, remote_path);
  show_site_status();
  return batch.tally();
}

int download_byname() {
  std::string path;
  if (entry_field(msg(M_FILE_TO_DOWNLOAD), path, INPUT_TEXT_SIZE, EF_FILE) == EDIT_CANCELLED)
    return NO_REDRAW;
  replace_char(path, '\\', '/');
  const std::size_t slash = path.rfind('/');
  std::string local_name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (entry_field(msg(M_ENTER_RETRIEVE_AS), local_name, INPUT_TEXT_SIZE, EF_FILE) == EDIT_CANCELLED ||
      local_name.empty())
    return NO_REDRAW;
  site.unattended = 0;
  return transfer_finished(download_by_name(path.c_str(), local_name.c_str()));
}
