// What every batch shares: one progress record for all its files, the
// rules for the outcome of each file, and the lines that end it.
#pragma once
#include <cstdint>
#include <ctime>

#include "ftp/remote_dir.h"
#include "panels/panel.h"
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

// The progress of one batch, handed to each of its transfers.
class Batch {
 public:
  Batch(std::uint64_t total, int files);
  // transfer_file with this batch's progress; returns its FtpResult.
  int transfer(int direction, const char* remote_name, const char* remote_dir,
               const char* local_name, const char* local_dir, std::int64_t size,
               const std::tm& time);

 private:
  TransferProgress progress_;
  int files_;
  int done_ = 0;
};

// Which marks a batch clears.
enum BatchKind : int {
  MARKED_BATCH,  // files of one directory, uploads: a skipped file stays marked
  TREE_BATCH,    // files of a cached tree: a skipped file is unmarked too
};

// Logs the outcome of one file (as name) unless it is done, and unmarks
// entry as kind says. Returns 1 when the batch ends here (the user aborted).
int file_outcome(BatchKind kind, int result, FileEntry& entry, const char* name);
// Logs the outcome of the one file of a batch that has no entry.
void log_outcome(int result, const char* name);

// CWD to path; true only when the server answered with class 2.
bool enter_remote_dir(const char* path);

// The process status with the host and the current remote path, and the
// rate line that closes every batch.
void end_batch();
// The transfer bell and the pause after a batch, as the settings ask.
void announce_transfer_end();
