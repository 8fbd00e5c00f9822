// NOOPs at the `keepalive` interval, counted from the first idle key wait
// after a connection and then from each NOOP.
#include "core/keepalive_task.h"

#include <algorithm>

#include "config/settings.h"
#include "ftp/keepalive.h"
#include "panels/browsing_session.h"
#include "util/clock.h"

namespace {
long long due_ms = 0;  // when the next NOOP is due; 0: not counting
}  // namespace

int keepalive_task() {
  if (settings.keepalive <= 0 || !site.connected || site.login_in_progress) {
    due_ms = 0;
    return -1;
  }
  const long long interval = settings.keepalive * 1000LL;
  long long now = monotonic_ms();
  if (due_ms == 0) due_ms = now + interval;
  if (now >= due_ms) {
    if (send_keepalive(site) != FTP_OK) {
      due_ms = 0;
      return -1;  // not connected any more: nothing to keep
    }
    now = monotonic_ms();
    due_ms = now + interval;
  }
  return static_cast<int>(std::max(1LL, due_ms - now));
}
