// Which file of a batch each of its connections moves next: one queue in
// the batch's order, handed out to whichever connection asks. No I/O: the
// runner tells it what happened and asks it what to do.
#pragma once
#include <vector>

// A file given back after its connection dropped is tried again (with
// resume) at most this many times.
constexpr int SCHEDULER_RETRIES_MAX = 2;

class Scheduler {
 public:
  // files in the batch, connections (workers 0 to workers - 1) taking them.
  Scheduler(int files, int workers);
  // The next file for worker, or -1 when there is none for it now: none
  // left, the batch halted, or only files that this worker dropped while
  // another connection is there to try them.
  int take(int worker);
  // The file worker ran has ended for good (done, failed, skipped, stopped).
  void finish(int worker);
  // worker's connection dropped in the middle of its file: true when the
  // file goes back to be tried again by another connection, false when it
  // has been tried too often (it has then ended for good).
  bool give_back(int worker);
  // worker is gone (its connection refused or lost): it takes no more files.
  void retire(int worker);
  // file (the one the status screen shows) is to be skipped: skip_asked is
  // then true once for the worker running it. Nothing when it runs no more.
  void skip_file(int file);
  bool skip_asked(int worker);
  // No file is handed out any more.
  void halt() { halted_ = true; }
  bool halted() const { return halted_; }
  // Whether a file is a try again, to be resumed.
  bool retried(int file) const { return file >= 0 && file < files() && tries_[file] > 0; }
  // Nothing runs, and nothing more will be handed out.
  bool finished() const;
  // Files never handed out, or given back and not taken again.
  int waiting() const;
  // The files never handed out or given back, in batch order.
  std::vector<int> waiting_files() const;
  int running() const;
  int files() const { return static_cast<int>(state_.size()); }

 private:
  enum State { WAITING, RUNNING, ENDED };
  bool may_take(int worker, int file) const;
  int live_workers() const;
  std::vector<State> state_;
  std::vector<int> tries_;        // per file: times given back
  std::vector<int> dropped_by_;   // per file: the worker that last dropped it, or -1
  std::vector<int> file_of_;      // per worker: its file, or -1
  std::vector<bool> skip_;        // per worker: skip asked
  std::vector<bool> retired_;     // per worker
  bool halted_ = false;
};
