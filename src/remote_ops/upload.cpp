// Uploads from the local panel: the marked local files, or the one under
// the cursor under a typed remote name.
#include <string>
#include <vector>

#include "config/messages.h"
#include "core/display.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/local_dir.h"
#include "panels/refresh.h"
#include "remote_ops/batch.h"
#include "remote_ops/batch_progress.h"
#include "remote_ops/parallel_batch.h"
#include "remote_ops/remote_context.h"
#include "remote_ops/remote_edit.h"
#include "remote_ops/upload_check.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"

namespace {

constexpr int UPLOAD_NAME_SIZE = 180;  // typed remote name, NUL included

// One local file stored as remote_name (or the name typed instead), whole
// or after the part the server holds, unless a remote file of that name is
// to stay. remote_dir: entered before the transfer; empty when it is current.
FtpResult send_file(Batch& batch, const FileEntry& entry, const char* remote_name,
              const char* remote_dir, bool unattended, const KnownSizes* known = nullptr) {
  UploadPlan plan;
  const FtpResult checked = upload_check(entry, remote_name, unattended, &plan, known);
  if (checked != FTP_OK) {
    batch.pass_by(checked);  // skipped or stopped at the question: counted as such
    return checked;
  }
  return batch.transfer(TRANSFER_SEND, plan.remote_name.c_str(), remote_dir, entry.name, "", entry.size,
                        entry.time, plan.resume_at);
}

// The marked files over several connections: each is checked against the
// remote listing first (on this thread, where questions are asked), those
// to send then go in one queue.
void send_marked_parallel(Batch& batch, const KnownSizes& known) {
  std::vector<ParallelFile> files;
  std::vector<int> entry_of;
  for (int i = 0; i < entries_held(local_dir); i++) {
    FileEntry& entry = local_dir.entries[i];
    if (!is_batch_file(entry)) continue;
    UploadPlan plan;
    const FtpResult checked = upload_check(entry, entry.name, true, &plan, &known);
    if (checked != FTP_OK) {
      batch.pass_by(checked);
      if (file_outcome(MARKED_BATCH, checked, entry, entry.name)) return;
      continue;
    }
    files.push_back(ParallelFile{plan.remote_name, current_dir().path, entry.name, "", entry.size, entry.time,
                                 plan.resume_at});
    entry_of.push_back(i);
  }
  run_parallel(batch, TRANSFER_SEND, current_dir().path, files, [&entry_of](int file, FtpResult result) {
    FileEntry& entry = local_dir.entries[entry_of[static_cast<std::size_t>(file)]];
    return file_outcome(MARKED_BATCH, result, entry, entry.name);
  });
}

// The names of the marked files of the local panel, in panel order.
std::vector<std::string> marked_names() {
  std::vector<std::string> names;
  for (int i = 0; i < entries_held(local_dir); i++)
    if (is_batch_file(local_dir.entries[i])) names.push_back(local_dir.entries[i].name);
  return names;
}

}  // namespace

BatchTally upload_one(const char* remote_name) {
  if (local_dir.cursor < 0 || local_dir.cursor >= entries_held(local_dir)) return {};
  const FileEntry& entry = local_dir.entries[local_dir.cursor];
  Batch batch(static_cast<std::uint64_t>(entry.size), 1);
  const FtpResult result = send_file(batch, entry, remote_name, current_dir().path, false);
  log_outcome(result, entry.name);
  return end_batch(batch);
}

BatchTally upload_marked() {
  const MarkedFiles marked = marked_files(local_dir);
  Batch batch(marked.bytes, marked.files);
  // STOR must never land in another directory than the one shown.
  if (!enter_remote_dir(current_dir().path)) {
    batch.fail_untried();
    return batch.tally();
  }
  // Whether each file is on the server already, asked together rather than
  // one round trip a file.
  const KnownSizes known = ask_unlisted_sizes(marked_names());
  if (parallel_wanted(marked.files)) {
    send_marked_parallel(batch, known);
    return end_batch(batch);
  }
  for (int i = 0; i < entries_held(local_dir); i++) {
    FileEntry& entry = local_dir.entries[i];
    if (!is_batch_file(entry)) continue;
    // The directory entered above: no second CWD, and the log names it.
    const FtpResult result = send_file(batch, entry, entry.name, current_dir().path, true, &known);
    if (file_outcome(MARKED_BATCH, result, entry, entry.name)) break;
  }
  return end_batch(batch);
}

void upload() {
  if (!have_listing()) return;
  BatchTally tally;
  if (marked_files(local_dir).files > 0) {
    if (!message_box(MB_YESNO, "%s", msg(M_REALLY_TRANSFER_TO))) return;
    // Nobody is asked in a batch: the engine sends whole a resume it finds
    // is not one, on every connection (extra ones copy this at login).
    site.unattended = 1;
    tally = upload_marked();
    site.unattended = 0;
  } else {
    if (local_dir.cursor < 0 || local_dir.cursor >= entries_held(local_dir)) return;
    const FileEntry& entry = local_dir.entries[local_dir.cursor];
    if (!(entry.flags & FE_FILE)) return;
    std::string name = entry.name;
    if (entry_field(msg(M_ENTER_UPLOAD_AS), name, UPLOAD_NAME_SIZE, EF_FILE) == EDIT_CANCELLED ||
        name.empty())
      return;
    tally = upload_one(name.c_str());
  }
  upload_finished(tally);
}

void upload_finished(const BatchTally& tally) {
  announce_transfer_end(tally);
  display_mode = DM_LOCAL;
  reread_after_change(nullptr);
  redraw_later(REDRAW_ALL);
}
