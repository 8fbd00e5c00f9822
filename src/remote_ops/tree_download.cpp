// Downloads of the marked files of cached directory trees, rebuilding the
// tree locally or putting every file into the local panel's directory.
#include <string>
#include <utility>
#include <vector>

#include "config/messages.h"
#include "ftp/cc_log.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/marked_count.h"
#include "panels/refresh.h"
#include "remote_ops/batch.h"
#include "remote_ops/batch_progress.h"
#include "remote_ops/parallel_batch.h"
#include "remote_ops/tree_plan.h"
#include "ui/dialog.h"
#include "ui/format.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

// One tree download: its progress and, when flat, the names it used.
class TreeDownload {
 public:
  TreeDownload(int keep, const TreePlan& plan) : keep_(keep), batch_(plan.bytes, plan.files) {}

  // The marked files of one cached directory. Returns 1 when the user
  // aborted, which ends the whole download.
  int fetch_dir(const TreeDir& step) {
    const std::string path = site.cache.slot(step.slot).path;
    if (!dir_ready(step)) return 0;
    if (step.files > 0 && !enter_remote_dir(path.c_str())) {
      batch_.fail(step.files);
      return 0;
    }
    const int count = entries_held(site.cache.slot(step.slot));
    for (int i = 0; i < count; i++) {
      FileEntry& entry = site.cache.slot(step.slot).entries[i];
      if (is_batch_file(entry) && fetch_file(entry, path, step.local_dir)) return 1;
    }
    // A directory loses its mark only once none of its own files is left.
    if (marked_files(site.cache.slot(step.slot)).files == 0)
      unmark_in_parent(site.cache.slots(), site.cache.count(), path);
    return 0;
  }

  BatchTally end() const { return end_batch(batch_); }

  // The whole plan over several connections: what needs no server (unsafe
  // names, local directories, flat namesakes) is settled first, the files
  // then go in one queue.
  void fetch_parallel(const TreePlan& plan) {
    std::vector<ParallelFile> files;
    std::vector<std::pair<int, int>> entry_of;  // slot and index
    for (const TreeDir& step : plan.dirs) {
      if (!dir_ready(step)) continue;
      const std::string path = site.cache.slot(step.slot).path;
      const int count = entries_held(site.cache.slot(step.slot));
      for (int i = 0; i < count; i++) {
        const FileEntry& entry = site.cache.slot(step.slot).entries[i];
        if (!is_batch_file(entry) || !claimed(entry, path)) continue;
        files.push_back(ParallelFile{entry.name, path, entry.name, step.local_dir, entry.size, entry.time});
        entry_of.emplace_back(step.slot, i);
      }
    }
    run_parallel(batch_, TRANSFER_RECEIVE, current_dir().path, files, [&entry_of](int file, FtpResult result) {
      const auto [slot, index] = entry_of[static_cast<std::size_t>(file)];
      FileEntry& entry = site.cache.slot(slot).entries[index];
      return file_outcome(TREE_BATCH, result, entry, entry.name);
    });
    for (const TreeDir& step : plan.dirs)
      if (marked_files(site.cache.slot(step.slot)).files == 0)
        unmark_in_parent(site.cache.slots(), site.cache.count(), site.cache.slot(step.slot).path);
  }

 private:
  // A directory whose files may be fetched: a safe name, and its local
  // directory there; otherwise its files have failed.
  bool dir_ready(const TreeDir& step) {
    const std::string path = site.cache.slot(step.slot).path;
    if (!step.safe) {
      cc_log(site, msg(M_RESP_UNSAFE_NAME), escaped(path).c_str());
      batch_.fail(step.files);
      return false;
    }
    if (!step.local_dir.empty() && make_dirs(step.local_dir) != 0) {
      cc_log(site, msg(M_RESP_CANT_MAKE_DIR), step.local_dir.c_str());
      batch_.fail_dir(step.files);
      return false;
    }
    batch_.note_cut_names(site.cache.slot(step.slot));
    return true;
  }

  // Flat: a namesake from another directory must not resume onto or
  // overwrite the file this batch wrote; it is skipped.
  bool claimed(const FileEntry& entry, const std::string& path) {
    if (keep_ || claims_.claim(entry.name)) return true;
    std::string remote_path = path;
    path_join(remote_path, entry.name);
    cc_log(site, msg(M_RESP_TRANSFER_SKIPPED), remote_path.c_str());
    batch_.skip(1);
    return false;
  }

  // Returns 1 when the user aborted.
  int fetch_file(FileEntry& entry, const std::string& path, const std::string& local_dir) {
    if (!claimed(entry, path)) return 0;
    const FtpResult result = batch_.transfer(TRANSFER_RECEIVE, entry.name, path.c_str(), entry.name,
                                       local_dir.c_str(), entry.size, entry.time);
    return file_outcome(TREE_BATCH, result, entry, entry.name);
  }

  int keep_;
  Batch batch_;
  NameClaims claims_;
};

}  // namespace

BatchTally download_tree(int keep) {
  const TreePlan plan = plan_tree(site.cache.slots(), site.cache.count(), current_dir().path, keep);
  TreeDownload tree(keep, plan);
  if (parallel_wanted(plan.files)) {
    tree.fetch_parallel(plan);
    return tree.end();
  }
  for (const TreeDir& step : plan.dirs)
    if (tree.fetch_dir(step)) break;
  return tree.end();
}

int download_all_dirs() {
  const MarkedCount marked = count_marked(1);
  if (marked.files == 0) {
    message_box(MB_INFO, "%s", msg(M_NO_MARKED_FILES));
    return NO_REDRAW;
  }
  const int choice = ask_box(0, msg(M_KEEP_TREE_INTACT), msg(M_KEEP_TREE2),
                             count_text(M_N_FILES, M_N_FILES1, marked.files).c_str(), count_text(M_N_DIRS, M_N_DIRS1, marked.dirs).c_str(),
                             format_size(marked.bytes));
  if (choice == 0) return NO_REDRAW;
  site.unattended = 1;
  return transfer_finished(download_tree(choice == 2 ? 0 : 1));
}
