// NOOPs at the `keepalive` interval, counted from the first idle key wait
// after a connection and then from each NOOP. While a NOOP's reply is
// owed, the key wait comes back here often to read it: keys typed
// meanwhile are taken at once.
#include "core/keepalive_task.h"

#include <algorithm>

#include "config/settings.h"
#include "ftp/keepalive.h"
#include "panels/browsing_session.h"
#include "util/clock.h"

namespace {
long long due_ms = 0;  // when the next NOOP is due; 0: not counting
// How often an owed reply is looked for.
constexpr int REPLY_LOOK_MS = 100;
}  // namespace

int keepalive_task() {
  if (settings.keepalive <= 0 || !site.connected || site.login_in_progress) {
    due_ms = 0;
    return -1;
  }
  const int owed = check_keepalive(site);
  if (owed >= 0) return std::min(owed + 1, REPLY_LOOK_MS);
  if (!site.connected) {
    due_ms = 0;
    return -1;  // the NOOP went unanswered: nothing to keep
  }
  const long long interval = settings.keepalive * 1000LL;
  const long long now = monotonic_ms();
  if (due_ms == 0) due_ms = now + interval;
  if (now < due_ms) return static_cast<int>(std::max(1LL, due_ms - now));
  due_ms = now + interval;
  if (send_keepalive(site) != FTP_OK) {
    due_ms = 0;
    return -1;  // not connected any more: nothing to keep
  }
  return REPLY_LOOK_MS;
}
