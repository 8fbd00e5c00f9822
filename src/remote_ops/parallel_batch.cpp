#include "remote_ops/parallel_batch.h"

#include <algorithm>
#include <map>
#include <string>

#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/session.h"
#include "ftp/session_pool.h"
#include "ftp/site_memory.h"
#include "panels/browsing_session.h"
#include "remote_ops/parallel_lanes.h"
#include "remote_ops/queue_service.h"
#include "transfer/transfer2.h"

namespace {

// Connections the server would take at most, for the rest of the run: a
// batch that met its limit leaves it here for the next batches of the site.
std::map<std::string, int> site_limits;

int lanes_allowed(int files) {
  const auto limit = site_limits.find(site_key(site));
  const int allowed = limit == site_limits.end() ? parallel_sessions() : std::min(parallel_sessions(), limit->second);
  return std::min(allowed, files);
}

// The files with a target of their own, in batch order; every later file
// with a target taken is skipped, counted and named at the batch's end.
std::vector<int> distinct_targets(Batch& batch, int direction, const std::vector<ParallelFile>& files,
                                  const FileEnded& ended) {
  std::vector<int> kept;
  for (std::size_t i = 0; i < files.size(); i++) {
    const ParallelFile& f = files[i];
    if (batch.first_to(transfer_target(direction, f.remote_dir, f.remote_name, f.local_dir, f.local_name))) {
      kept.push_back(static_cast<int>(i));
      continue;
    }
    batch.note(direction == TRANSFER_SEND ? f.local_name : f.remote_name, msg(M_NOTE_SAME_TARGET));
    batch.pass_by(FTP_SKIPPED);
    ended(static_cast<int>(i), FTP_SKIPPED);
  }
  return kept;
}

}  // namespace

// With background transfers every batch goes through here, to the queue.
bool parallel_wanted(int files) { return settings.background_transfers || lanes_allowed(files) > 1; }

namespace {

// A server that takes one connection at a time from this user has none
// for the queue while the panel holds its own: the batch stays here.
bool queue_has_room() {
  const auto limit = site_limits.find(site_key(site));
  return limit == site_limits.end() || limit->second > 1;
}

}  // namespace

void run_parallel(Batch& batch, int direction, const char* remote_dir,
                  const std::vector<ParallelFile>& files, const FileEnded& ended) {
  // Every file passed by before (already on the server, say): no
  // connection has anything to do, and the batch's end says why.
  const std::vector<int> kept = distinct_targets(batch, direction, files, ended);
  if (kept.empty()) return;
  std::vector<ParallelFile> distinct;
  for (const int i : kept) distinct.push_back(files[static_cast<std::size_t>(i)]);
  const bool queue_allowed = queue_has_room();
  if (settings.background_transfers && !queue_allowed) cc_log(site, "%s", msg(M_QUEUE_ONE_CONNECTION));
  if (settings.background_transfers && queue_allowed) {
    for (const int i : kept) {
      batch.pass_by(FTP_QUEUED);
      ended(i, FTP_QUEUED);
    }
    send_to_queue(direction, distinct, false);
    return;
  }
  const FileEnded ended_kept = [&kept, &ended](int file, FtpResult result) {
    return ended(kept[static_cast<std::size_t>(file)], result);
  };
  const int lanes = std::max(1, lanes_allowed(static_cast<int>(distinct.size())));
  SiteKnowledge& known = site_memory(site);
  // LIST options are the user's to switch on again: the browsing session
  // says whether they are off.
  known.list_options_refused = site.list_options_refused;
  known.merge(learned_by(site));
  teach(site, known);
  for (const ParallelFile& file : distinct) batch.note_refused_name(file.local_name.c_str());
  ParallelLanes run(batch, direction, remote_dir, distinct, ended_kept, lanes, queue_allowed);
  run.run();
  if (!run.handed().empty()) {
    std::vector<ParallelFile> handed;
    for (const int i : run.handed()) handed.push_back(distinct[static_cast<std::size_t>(i)]);
    send_to_queue(direction, handed, true);
  }
  known.merge(run.learned());
  teach(site, known);
  const int opened = run.lanes_opened();
  if (run.limited() == 0) return;
  site_limits[site_key(site)] = std::max(1, opened);
  cc_log(site, msg(M_RESP_PARALLEL_LIMIT), opened);
}
