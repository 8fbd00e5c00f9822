#include "remote_ops/parallel_batch.h"

#include <algorithm>
#include <map>
#include <string>

#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "remote_ops/parallel_lanes.h"

namespace {

// Connections the server would take at most, for the rest of the run: a
// batch that met its limit leaves it here for the next batches of the site.
std::map<std::string, int> site_limits;

std::string site_key(const Session& s) { return s.user + "@" + s.host + ":" + std::to_string(s.port); }

int lanes_allowed(int files) {
  const auto limit = site_limits.find(site_key(site));
  const int allowed = limit == site_limits.end() ? parallel_sessions() : std::min(parallel_sessions(), limit->second);
  return std::min(allowed, files);
}

}  // namespace

bool parallel_wanted(int files) { return lanes_allowed(files) > 1; }

void run_parallel(Batch& batch, int direction, const char* remote_dir,
                  const std::vector<ParallelFile>& files, const FileEnded& ended) {
  for (const ParallelFile& file : files) batch.note_refused_name(file.local_name.c_str());
  const int lanes = lanes_allowed(static_cast<int>(files.size()));
  ParallelLanes run(batch, direction, remote_dir, files, ended, lanes);
  run.run();
  const int opened = run.lanes_opened();
  if (run.limited() == 0) return;
  site_limits[site_key(site)] = std::max(1, opened);
  cc_log(site, msg(M_RESP_PARALLEL_LIMIT), opened);
}
