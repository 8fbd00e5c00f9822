// Uploads of the marked local directories as trees, with the marked files
// beside them, into the remote panel's directory: the remote directories are
// made (or used when there), then the files go as one batch.
#include <cstdio>
#include <string>
#include <vector>

#include "config/messages.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/session.h"
#include "ftp/site_address.h"
#include "panels/browsing_session.h"
#include "panels/local_dir.h"
#include "panels/local_file_ops.h"
#include "panels/status_popup.h"
#include "remote_ops/batch.h"
#include "remote_ops/batch_progress.h"
#include "remote_ops/local_tree_plan.h"
#include "remote_ops/parallel_batch.h"
#include "remote_ops/remote_context.h"
#include "remote_ops/remote_edit.h"
#include "remote_ops/upload_check.h"
#include "ui/dialog.h"
#include "ui/format.h"
#include "util/paths.h"
#include "util/saturate.h"
#include "util/text.h"

namespace {

// What became of a directory of the plan on the server.
enum RemoteDirState : int {
  RD_MADE,    // made now: nothing in it can be there yet
  RD_THERE,   // there before: its files are checked against the server's
  RD_FAILED,  // neither: its files are not sent
};

// The marked entries of the local panel: their names for the walk, their
// places in the panel for the marks.
struct MarkedEntries {
  std::vector<std::string> names;
  std::vector<int> index;
};

MarkedEntries marked_entries() {
  MarkedEntries marked;
  for (int i = 0; i < entries_held(local_dir); i++) {
    const FileEntry& entry = local_dir.entries[i];
    if (!(entry.flags & FE_MARKED) || is_parent_entry(entry)) continue;
    marked.names.emplace_back(entry.name);
    marked.index.push_back(i);
  }
  return marked;
}

int file_count(const LocalTreePlan& plan) { return static_cast<int>(plan.files.size()); }

std::string local_path(const LocalTreeFile& file) {
  std::string path = file.dir_path;
  path_join(path, file.name);
  return path;
}

class TreeUpload {
 public:
  TreeUpload(const LocalTreePlan& plan, const MarkedEntries& marked)
      : plan_(plan),
        marked_(marked),
        base_(current_dir().path),
        batch_(plan.bytes, sat_add(file_count(plan), static_cast<int>(plan.skipped.size()))),
        dirs_(plan.dirs.size(), RD_MADE),
        files_in_(plan.dirs.size(), 0),
        left_(marked.names.size(), 0) {
    for (const LocalTreeFile& file : plan.files) {
      ++left_[static_cast<std::size_t>(file.top)];
      if (file.dir >= 0) ++files_in_[static_cast<std::size_t>(file.dir)];
    }
  }

  BatchTally run() {
    batch_.skip(static_cast<int>(plan_.skipped.size()));
    // Nothing may land anywhere but below the directory shown.
    if (!enter_remote_dir(base_.c_str())) {
      note_skipped();
      batch_.fail_untried();
      return end_batch(batch_);
    }
    const bool made = make_remote_dirs();
    // After the directories that failed, which matter more on a short screen.
    note_skipped();
    if (made) send(checked_files());
    unmark_sent_dirs();
    return end_batch(batch_);
  }

 private:
  void note_skipped() {
    for (const LocalTreeSkip& skip : plan_.skipped) batch_.note(escaped(skip.path), local_skip_reason(skip));
  }

  std::string remote_dir(int dir) const {
    std::string path = base_;
    if (dir >= 0) path_join(path, plan_.dirs[static_cast<std::size_t>(dir)].path);
    return path;
  }

  // Esc between two exchanges before any file goes: what is left is untried.
  bool stopped() {
    if (!escape_pressed(site)) return false;
    cc_log(site, "%s", msg(M_RESP_BATCH_STOPPED_ESC));
    return true;
  }

  // Parents first: below a directory that failed nothing is tried. False
  // when the user stopped.
  bool make_remote_dirs() {
    if (!plan_.dirs.empty()) status_popup(msg(M_TREE_MAKING_DIRS), static_cast<int>(plan_.dirs.size()));
    for (std::size_t i = 0; i < plan_.dirs.size(); i++) {
      if (stopped()) return false;
      const int parent = plan_.dirs[i].parent;
      dirs_[i] = parent >= 0 && dirs_[static_cast<std::size_t>(parent)] == RD_FAILED
                     ? RD_FAILED
                     : make_remote_dir(remote_dir(static_cast<int>(i)));
      if (dirs_[i] == RD_FAILED) batch_.fail_dir(files_in_[i]);
    }
    return true;
  }

  RemoteDirState make_remote_dir(const std::string& path) {
    int code = 0;
    std::string refusal;
    if (SendToServer(site, &code, &refusal, "MKD %s", path.c_str()) == FTP_OK && code == 2) return RD_MADE;
    // A directory of that name is used as it is; a file in its way is not.
    if (reply_class_of("CWD", path.c_str()) == 2) return RD_THERE;
    char reason[1024];
    std::snprintf(reason, sizeof reason, msg(M_NOTE_REMOTE_DIR_REFUSED), escaped(refusal).c_str());
    batch_.note(escaped(path), reason);
    return RD_FAILED;
  }

  // The remote sizes of the files of a directory that was there, which may
  // hold some of them, asked together: those from first on, which the plan
  // keeps together.
  KnownSizes sizes_from(std::size_t first) const {
    const int dir = plan_.files[first].dir;
    std::vector<std::string> names;
    for (std::size_t i = first; i < plan_.files.size() && plan_.files[i].dir == dir; i++)
      names.push_back(plan_.files[i].name);
    const std::string path = remote_dir(dir);
    return ask_unlisted_sizes(names, dir < 0 ? nullptr : path.c_str());
  }

  // The files to send, as the batch upload's rules decide for those that
  // may be on the server already. Empty when the user stopped.
  std::vector<ParallelFile> checked_files() {
    std::vector<ParallelFile> files;
    KnownSizes known;
    int known_for = -2;  // the directory known holds the sizes of
    for (std::size_t i = 0; i < plan_.files.size(); i++) {
      const LocalTreeFile& file = plan_.files[i];
      const RemoteDirState state = file.dir < 0 ? RD_THERE : dirs_[static_cast<std::size_t>(file.dir)];
      if (state == RD_FAILED) continue;  // counted with its directory
      ParallelFile sent{file.name, remote_dir(file.dir), file.name, file.dir_path, file.size, {}, 0};
      localtime_r(&file.time, &sent.time);
      if (state == RD_THERE) {
        if (known_for != file.dir) {
          if (stopped()) return {};
          known = sizes_from(i);
          known_for = file.dir;
        }
        const FtpResult checked = check(file, sent, known);
        if (checked != FTP_OK) {
          batch_.pass_by(checked);
          if (file_ended(i, checked)) return {};
          continue;
        }
      }
      files.push_back(sent);
      file_of_.push_back(i);
    }
    return files;
  }

  FtpResult check(const LocalTreeFile& file, ParallelFile& sent, const KnownSizes& known) const {
    FileEntry local;
    local.name = file.name.c_str();
    local.flags = FE_FILE;
    local.size = file.size;
    local.time = sent.time;
    UploadPlan plan;
    const FtpResult checked = upload_check(local, file.name.c_str(), true, &plan, &known,
                                           file.dir < 0 ? nullptr : sent.remote_dir.c_str());
    sent.remote_name = plan.remote_name;
    sent.resume_at = plan.resume_at;
    return checked;
  }

  // One after another as a batch upload goes, or over several connections.
  void send(const std::vector<ParallelFile>& files) {
    const FileEnded ended = [this](int file, FtpResult result) {
      return file_ended(file_of_[static_cast<std::size_t>(file)], result);
    };
    if (parallel_wanted(static_cast<int>(files.size()))) {
      run_parallel(batch_, TRANSFER_SEND, base_.c_str(), files, ended);
      return;
    }
    for (std::size_t i = 0; i < files.size(); i++) {
      const ParallelFile& f = files[i];
      const FtpResult result = batch_.transfer(TRANSFER_SEND, f.remote_name.c_str(), f.remote_dir.c_str(),
                                               f.local_name.c_str(), f.local_dir.c_str(), f.size, f.time,
                                               f.resume_at);
      if (ended(static_cast<int>(i), result)) break;
    }
  }

  // Its log line, and the mark of a marked file beside the trees; returns
  // 1 when the batch ends there.
  int file_ended(std::size_t i, FtpResult result) {
    const LocalTreeFile& file = plan_.files[i];
    if (result == FTP_OK || result == FTP_SKIPPED || result == FTP_QUEUED) --left_[static_cast<std::size_t>(file.top)];
    FileEntry inside;  // a file in a tree has no mark of its own
    FileEntry& entry = file.dir < 0 ? local_dir.entries[marked_.index[static_cast<std::size_t>(file.top)]] : inside;
    return file_outcome(MARKED_BATCH, result, entry, local_path(file).c_str());
  }

  // A marked directory loses its mark once its tree is on the server:
  // every directory made and no file failed or left untried.
  void unmark_sent_dirs() {
    std::vector<bool> whole(marked_.names.size(), false);
    for (std::size_t i = 0; i < plan_.dirs.size(); i++)
      if (plan_.dirs[i].parent < 0) whole[static_cast<std::size_t>(plan_.dirs[i].top)] = true;
    for (std::size_t i = 0; i < plan_.dirs.size(); i++)
      if (dirs_[i] == RD_FAILED) whole[static_cast<std::size_t>(plan_.dirs[i].top)] = false;
    for (std::size_t top = 0; top < whole.size(); top++)
      if (whole[top] && left_[top] == 0) local_dir.entries[marked_.index[top]].flags &= ~FE_MARKED;
    local_dir.totals.forget();
  }

  const LocalTreePlan& plan_;
  const MarkedEntries& marked_;
  const std::string base_;
  Batch batch_;
  std::vector<RemoteDirState> dirs_;  // by index in plan_.dirs
  std::vector<int> files_in_;         // by index in plan_.dirs: its own files
  std::vector<int> left_;             // by marked entry: its files not yet done or skipped
  std::vector<std::size_t> file_of_;  // the plan's file of each file sent
};

}  // namespace

void upload_tree() {
  if (!have_listing()) return;
  const MarkedEntries marked = marked_entries();
  if (marked.names.empty()) {
    message_box(MB_INFO, "%s", msg(M_NO_MARKED_ENTRIES));
    return;
  }
  const LocalTreePlan plan = plan_local_tree(local_dir.path, marked.names);
  if (!message_box(MB_YESNO, msg(M_REALLY_UPLOAD_TREE), count_text(M_N_FILES, M_N_FILES1, file_count(plan)).c_str(),
                   count_text(M_N_DIRS, M_N_DIRS1, static_cast<int>(plan.dirs.size())).c_str(),
                   short_size(static_cast<double>(plan.bytes)).c_str(), current_dir().path))
    return;
  // Nobody is asked in a batch, as in the upload of marked files.
  site.unattended = 1;
  const BatchTally tally = TreeUpload(plan, marked).run();
  site.unattended = 0;
  upload_finished(tally);
}
