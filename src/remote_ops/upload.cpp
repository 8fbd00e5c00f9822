// Uploads from the local panel: the marked local files, or the one under
// the cursor under a typed remote name.
#include <string>

#include "config/messages.h"
#include "core/display.h"
#include "ftp/site.h"
#include "panels/local_dir.h"
#include "panels/refresh.h"
#include "remote_ops/batch.h"
#include "remote_ops/batch_progress.h"
#include "remote_ops/remote_context.h"
#include "remote_ops/remote_edit.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"

namespace {

constexpr int UPLOAD_NAME_SIZE = 180;  // typed remote name, NUL included

}  // namespace

void upload_one(const char* remote_name) {
  if (local_dir.cursor < 0 || local_dir.cursor >= entries_held(local_dir)) return;
  const FileEntry& entry = local_dir.entries[local_dir.cursor];
  Batch batch(static_cast<std::uint64_t>(entry.size), 1);
  const int result = batch.transfer(TRANSFER_SEND, remote_name, current_dir().path, entry.name,
                                    "", entry.size, entry.time);
  log_outcome(result, entry.name);
  end_batch();
}

void upload_marked() {
  const MarkedFiles marked = marked_files(local_dir);
  Batch batch(marked.bytes, marked.files);
  // STOR must never land in another directory than the one shown.
  if (!enter_remote_dir(current_dir().path)) return;
  for (int i = 0; i < entries_held(local_dir); i++) {
    FileEntry& entry = local_dir.entries[i];
    if (!is_batch_file(entry)) continue;
    const int result =
        batch.transfer(TRANSFER_SEND, entry.name, "", entry.name, "", entry.size, entry.time);
    if (file_outcome(MARKED_BATCH, result, entry, entry.name)) break;
  }
  end_batch();
}

void upload() {
  if (!have_listing()) return;
  if (marked_files(local_dir).files > 0) {
    if (!message_box(MB_YESNO, "%s", msg(M_REALLY_TRANSFER_TO))) return;
    upload_marked();
  } else {
    if (local_dir.cursor < 0 || local_dir.cursor >= entries_held(local_dir)) return;
    const FileEntry& entry = local_dir.entries[local_dir.cursor];
    if (!(entry.flags & FE_FILE)) return;
    std::string name = entry.name;
    if (entry_field(msg(M_ENTER_UPLOAD_AS), name, UPLOAD_NAME_SIZE, EF_FILE) == EDIT_CANCELLED ||
        name.empty())
      return;
    upload_one(name.c_str());
  }
  announce_transfer_end();
  display_mode = DM_LOCAL;
  reread_after_change(nullptr);
  refresh_display(REDRAW_ALL);
}
