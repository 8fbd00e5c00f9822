// A batch over several connections at once: the browsing session and up to
// `parallel-transfers` - 1 extra ones each take the next file of one queue.
#pragma once
#include <functional>
#include <vector>

#include "remote_ops/batch_progress.h"
#include "remote_ops/parallel_state.h"

// Whether a batch of files goes over several connections: the setting
// allows more than one (for this site) and there is more than one file.
bool parallel_wanted(int files);

// What the batch does with a file once it has ended (on the main thread,
// as each ends): its log line and mark. Returns 1 when the batch ends there.
using FileEnded = std::function<int(int file, FtpResult result)>;

// Moves files (direction TRANSFER_RECEIVE or TRANSFER_SEND) over the
// browsing session and extra ones logged in to remote_dir, counting each
// in batch and telling ended. The main thread keeps the screen and the
// keys: Q and Esc stop every connection, S skips the file the screen shows.
void run_parallel(Batch& batch, int direction, const char* remote_dir,
                  const std::vector<ParallelFile>& files, const FileEnded& ended);
