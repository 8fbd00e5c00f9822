/*
 * Keeps per-file state (waiting, running, ended), a retry count and the last worker to drop each
 * file, beside per-worker slots for the current file, a skip flag and retirement. take moves a
 * waiting file to running and finish ends it. give_back returns it to waiting with a try counted,
 * and retire gives back any file before shutting the worker out. halt only stops take.
 */
#include "transfer/scheduler.h"

#include <algorithm>

Scheduler::Scheduler(int files, int workers)
    : state_(static_cast<std::size_t>(std::max(files, 0)), WAITING),
      tries_(state_.size(), 0),
      dropped_by_(state_.size(), -1),
      file_of_(static_cast<std::size_t>(std::max(workers, 0)), -1),
      skip_(file_of_.size(), false),
      retired_(file_of_.size(), false) {}

int Scheduler::live_workers() const {
  return static_cast<int>(std::count(retired_.begin(), retired_.end(), false));
}

// A dropped file goes to another connection while there is one: the same
// server path on the same connection may well drop again.
bool Scheduler::may_take(int worker, int file) const {
  return state_[file] == WAITING && (dropped_by_[file] != worker || live_workers() == 1);
}

int Scheduler::take(int worker) {
  if (worker < 0 || worker >= static_cast<int>(file_of_.size())) return -1;
  // A worker holding a file gets nothing until finish or give_back clears its slot. Files are
  // scanned in batch order, so the lowest eligible index wins.
  if (halted_ || retired_[worker] || file_of_[worker] >= 0) return -1;
  for (int file = 0; file < files(); file++) {
    if (!may_take(worker, file)) continue;
    state_[file] = RUNNING;
    file_of_[worker] = file;
    skip_[worker] = false;
    return file;
  }
  return -1;
}

void Scheduler::finish(int worker) {
  if (worker < 0 || worker >= static_cast<int>(file_of_.size())) return;
  const int file = file_of_[worker];
  if (file < 0) return;
  state_[file] = ENDED;
  file_of_[worker] = -1;
  skip_[worker] = false;
}

bool Scheduler::give_back(int worker) {
  if (worker < 0 || worker >= static_cast<int>(file_of_.size())) return false;
  const int file = file_of_[worker];
  if (file < 0) return false;
  // With SCHEDULER_RETRIES_MAX at 2, the third drop finds tries_ at 2 and ends the file through
  // finish, as does any drop after a halt.
  if (tries_[file] >= SCHEDULER_RETRIES_MAX || halted_) {
    finish(worker);
    return false;
  }
  ++tries_[file];
  dropped_by_[file] = worker;
  state_[file] = WAITING;
  file_of_[worker] = -1;
  skip_[worker] = false;
  return true;
}

void Scheduler::retire(int worker) {
  if (worker < 0 || worker >= static_cast<int>(file_of_.size())) return;
  if (file_of_[worker] >= 0) give_back(worker);
  retired_[worker] = true;
}

void Scheduler::skip_file(int file) {
  const auto running = std::find(file_of_.begin(), file_of_.end(), file);
  // Idle workers hold -1 in file_of_, so the file >= 0 test keeps skip_file(-1) from flagging one
  // of them.
  if (file >= 0 && running != file_of_.end()) skip_[static_cast<std::size_t>(running - file_of_.begin())] = true;
}

bool Scheduler::skip_asked(int worker) {
  if (worker < 0 || worker >= static_cast<int>(skip_.size()) || !skip_[worker]) return false;
  skip_[worker] = false;
  return true;
}

int Scheduler::waiting() const { return static_cast<int>(std::count(state_.begin(), state_.end(), WAITING)); }

std::vector<int> Scheduler::waiting_files() const {
  std::vector<int> files;
  for (std::size_t i = 0; i < state_.size(); i++)
    if (state_[i] == WAITING) files.push_back(static_cast<int>(i));
  return files;
}

int Scheduler::running() const { return static_cast<int>(std::count(state_.begin(), state_.end(), RUNNING)); }

// With no live worker, waiting files can never be taken, so the batch counts as finished with
// files left.
bool Scheduler::finished() const {
  if (running() > 0) return false;
  return halted_ || waiting() == 0 || live_workers() == 0;
}
