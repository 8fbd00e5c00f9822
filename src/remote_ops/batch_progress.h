// What every batch shares: one progress record for all its files, the
// rules for the outcome of each file, and the lines that end it.
#pragma once
#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ftp/ftp_result.h"
#include "ftp/remote_dir.h"
#include "panels/panel.h"
#include "transfer/resume_check.h"
#include "transfer/transfer2.h"
#include "util/saturate.h"

// An entry a batch moves: marked, and a regular file. A marked directory or
// link is never sent or received as a file.
inline bool is_batch_file(const FileEntry& entry) {
  return (entry.flags & (FE_MARKED | FE_FILE)) == (FE_MARKED | FE_FILE);
}

struct MarkedFiles {
  int files = 0;
  std::uint64_t bytes = 0;
};
// The batch files of a panel directory (remote or local).
template <class Dir>
MarkedFiles marked_files(const Dir& dir) {
  MarkedFiles marked;
  const int n = entries_held(dir);
  for (int i = 0; i < n; i++) {
    if (!is_batch_file(dir.entries[i])) continue;
    marked.files = sat_add(marked.files, 1);
    marked.bytes = add_size(marked.bytes, dir.entries[i].size);
  }
  return marked;
}

// Refuses an entry whose name a NUL cut (FE_NAME_CUT) in a box that says
// why: true when it did, and the command must leave it alone.
bool refuse_cut_name(const FileEntry* entry);

// A file the end of a batch names, with why: a name refused as a local
// name, a resume that was not one and started again, and the like.
struct FileNote {
  std::string name;
  std::string reason;
};

// How the files of one batch ended.
struct BatchTally {
  int files = 0;  // in the batch
  int done = 0, failed = 0, skipped = 0, stopped = 0;
  int queued = 0;  // handed to the transfer queue
  int dirs_failed = 0;  // local directories that could not be made
  // One file's FtpResult.
  void count(FtpResult result);
  // Files never tried: those after a stop.
  int untried() const;
  bool complete() const { return done == files && failed + skipped + stopped + dirs_failed == 0; }
  // The files the end names (the control log and the end screen).
  std::vector<FileNote> notes;
};

// "2 files done, 1 file failed": every kind that happened, done always,
// with the directories that could not be made.
std::string tally_text(const BatchTally& tally);
// The line that ends a batch on screen: M_TRANSFER_COMPLETED only when
// every file was done.
std::string tally_end_line(const BatchTally& tally);

// The rows of the screen a batch pauses at its end on, top to bottom: the
// notes (each "name: reason" cut to the width; "and N more" in the last
// row that fits when not all do), then the end line wrapped at its spaces so
// that the key hint at its end is whole. At most rows rows in all; the end
// line goes first.
struct EndScreen {
  std::vector<std::string> notes;
  std::vector<std::string> end;
};
EndScreen end_screen(const std::vector<FileNote>& notes, const std::string& end_line, int rows, int width);
// text in lines of at most width columns, broken at spaces (a word wider
// than a line is cut); a text that starts with a blank keeps one at the
// start of every line.
std::vector<std::string> wrap_words(const std::string& text, int width);

// Where a file of a batch ends up: the remote path of an upload, the local
// path of a download.
std::string transfer_target(int direction, const std::string& remote_dir, const std::string& remote_name,
                            const std::string& local_dir, const std::string& local_name);

// The progress of one batch, handed to each of its transfers.
class Batch {
 public:
  Batch(std::uint64_t total, int files);
  // transfer_file with this batch's progress; returns its FtpResult.
  FtpResult transfer(int direction, const char* remote_name, const char* remote_dir,
                     const char* local_name, const char* local_dir, std::int64_t size,
                     const std::tm& time, std::int64_t resume_at = 0);
  // Files that were passed by, or that failed, without a transfer.
  void skip(int files) { tally_.skipped += files; }
  // One file that ended with result before any transfer began.
  void pass_by(FtpResult result) { tally_.count(result); }
  void fail(int files) { tally_.failed += files; }
  // A local directory that could not be made, and its files.
  void fail_dir(int files) {
    ++tally_.dirs_failed;
    fail(files);
  }
  // The files not tried yet failed: the batch cannot go on.
  void fail_untried() { tally_.failed += tally_.untried(); }
  const BatchTally& tally() const { return tally_; }
  std::uint64_t total() const { return progress_.expected; }
  // Names name at the end of the batch (control log and end screen), with why.
  // The same note twice (a file retried on another connection) is kept once.
  void note(const std::string& name, const std::string& reason);
  const std::vector<FileNote>& notes() const { return tally_.notes; }
  // Names the remote file when a resume planned for it went whole instead
  // (verdict not RV_SAME), with why.
  void note_restart(const char* remote_dir, const char* remote_name, ResumeVerdict verdict);
  // Notes a local_name that no transfer may write or read, with the reason
  // and the name escaped; transfer_file refuses it.
  void note_refused_name(const char* local_name);
  // True the first time target is asked for in this batch: one transfer per
  // target, since a name listed twice would write one file twice.
  bool first_to(const std::string& target) { return targets_.insert(target).second; }
  // Notes every entry of dir whose name a NUL cut: it is never marked nor
  // sent, and the end of the batch says so.
  void note_cut_names(const RemoteDir& dir);

 private:
  TransferProgress progress_;
  int done_ = 0;
  BatchTally tally_;
  std::set<std::string> targets_;
  // The notes taken, looked up here: a tree may name many thousands.
  std::set<std::pair<std::string, std::string>> noted_;
};

// Which marks a batch clears.
enum BatchKind : int {
  MARKED_BATCH,  // files of one directory, uploads: a skipped file stays marked
  TREE_BATCH,    // files of a cached tree: a skipped file is unmarked too
};

// Logs the outcome of one file (as name) unless it is done, and unmarks
// entry as kind says. Returns 1 when the batch ends here (the user aborted).
// A refusal by the server is a failure; a skip is the user's or the
// rules' choice.
int file_outcome(BatchKind kind, FtpResult result, FileEntry& entry, const char* name);
// Logs the outcome of the one file of a batch that has no entry.
void log_outcome(FtpResult result, const char* name);

// CWD to path; true only when the server answered with class 2.
bool enter_remote_dir(const char* path);

// The process status with the host and the current remote path, and the
// lines that close every batch: the rate, and what was not done.
// Returns the batch's tally.
BatchTally end_batch(const Batch& batch);
// The transfer bell (the error ring when a file failed) and the pause
// after a batch with its end line and its notes (end_screen), as the
// settings ask.
void announce_transfer_end(const BatchTally& tally);
