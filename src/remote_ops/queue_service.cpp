#include "remote_ops/queue_service.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "config/dirs.h"
#include "config/messages.h"
#include "config/settings.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "ftp/site_memory.h"
#include "panels/browsing_session.h"
#include "panels/local_dir.h"
#include "panels/panel.h"
#include "panels/queue_view.h"
#include "panels/refresh.h"
#include "panels/status_popup.h"
#include "term/key_codes.h"
#include "term/keys.h"
#include "transfer/queue_file.h"
#include "transfer/transfer2.h"
#include "transfer/transfer_queue.h"
#include "ui/bell.h"
#include "ui/dialog.h"
#include "util/clock.h"
#include "util/paths.h"

namespace {

// How often the main loop looks at a queue that has work.
constexpr long long QUEUE_LOOK_MS = 250;
// How often the wait at F10 looks: the user waits for nothing else, and
// the program should end as soon as the last file has.
constexpr int QUEUE_EXIT_LOOK_MS = 50;

struct ServiceState {
  std::set<int> rung;           // batches that rang for a failure
  std::string brief;            // the brief last drawn
  SavedQueue saved;             // left by an earlier run and not taken up
  bool saved_read = false;
  std::set<std::string> offered;  // sites asked about this run
  long long last_look = 0;        // when the figures were last looked at
};
ServiceState state;

std::string queue_path() {
  std::string path = user_dir;
  path_join(path, "queue");
  return path;
}

// The local directory of a file as an absolute path: the panel may be
// elsewhere by the time the queue gets to it.
std::string absolute_local_dir(const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return dir;
  char cwd[4096];
  std::string path = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
  if (!dir.empty()) path_join(path, dir);
  return path;
}

std::tm local_tm(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

void log_ended(const QueueEnded& ended) {
  const char* name = ended.name.c_str();
  switch (ended.state) {
    case QS_DONE: cc_log(site, msg(M_RESP_QUEUE_DONE), name); break;
    case QS_FAILED: cc_log(site, msg(M_RESP_QUEUE_FAILED), name, ended.reason.c_str()); break;
    case QS_SKIPPED: cc_log(site, msg(M_RESP_QUEUE_SKIPPED), name, ended.reason.c_str()); break;
    case QS_STOPPED: cc_log(site, msg(M_RESP_QUEUE_STOPPED), name); break;
    default: break;
  }
}

// The local panel read again with its cursor, first row and marks kept.
void reread_local_panel() {
  std::string cursor_name;
  if (local_dir.cursor >= 0 && local_dir.cursor < entries_held(local_dir))
    cursor_name = local_dir.entries[local_dir.cursor].name;
  std::set<std::string> marked;
  for (int i = 0; i < entries_held(local_dir); i++)
    if (local_dir.entries[i].flags & FE_MARKED) marked.insert(local_dir.entries[i].name);
  const int rows_above = local_dir.cursor - local_dir.first;
  read_local_dir(nullptr);
  for (int i = 0; i < entries_held(local_dir); i++)
    if (marked.count(local_dir.entries[i].name) != 0) local_dir.entries[i].flags |= FE_MARKED;
  if (!cursor_name.empty()) locate_local_entry(cursor_name.c_str());
  local_dir.first = std::max(0, local_dir.cursor - std::max(0, rows_above));
}

// What the queue's connections reported: true when something is to be drawn.
bool take_reports(TransferQueue& queue, bool* ended_any) {
  bool draw = false;
  if (cc_log_take_pending() > 0 || queue.take_log_changed()) draw = display_mode == DM_CONTROL;
  bool local_changed = false;
  for (const QueueEnded& ended : queue.take_ended()) {
    *ended_any = true;
    log_ended(ended);
    draw = draw || display_mode == DM_CONTROL;
    if (ended.state == QS_FAILED && state.rung.insert(ended.batch).second) ring_bell(4);
    if (ended.state == QS_DONE && ended.direction == TRANSFER_RECEIVE && ended.local_dir == local_dir.path)
      local_changed = true;
  }
  if (local_changed) {
    reread_local_panel();
    draw = draw || display_mode == DM_LOCAL;
  }
  return draw;
}

}  // namespace

void send_to_queue(int direction, const std::vector<ParallelFile>& files, bool stopped) {
  if (files.empty()) return;
  TransferQueue& queue = transfer_queue();
  std::vector<QueueFile> queued;
  for (const ParallelFile& f : files)
    queued.push_back(QueueFile{direction, f.remote_dir, f.remote_name, absolute_local_dir(f.local_dir), f.local_name,
                               f.size, f.time, direction == TRANSFER_SEND && (stopped || f.resume_at > 0)});
  queue.add_batch(queue.add_site(site), queued);
  queue.run(parallel_sessions());
  cc_log(site, msg(M_RESP_QUEUED), static_cast<int>(files.size()));
}

int queue_task() {
  TransferQueue& queue = transfer_queue();
  const std::string fatal = queue.take_fatal();
  if (!fatal.empty()) site.observer->fatal(fatal.c_str());
  queue.run(parallel_sessions());
  bool ended_any = false;
  bool draw = take_reports(queue, &ended_any);
  const QueueSummary sum = queue.summary();
  // The figures change all the time: they are drawn anew once a look, not
  // at every pass (each draw wakes the key wait, which runs this again).
  const long long now = monotonic_ms();
  // The last figures of a queue that just went idle are drawn at once:
  // nothing looks again after them.
  if (now - state.last_look >= QUEUE_LOOK_MS || !sum.active()) {
    state.last_look = now;
    const std::string brief = queue_brief(sum, queue.paused());
    if (brief != state.brief) {
      state.brief = brief;
      draw = draw || display_mode == DM_REMOTE || display_mode == DM_LOCAL;
    }
    draw = draw || (display_mode == DM_QUEUE && (sum.active() || ended_any));
  }
  if (draw) {
    redraw_later(display_mode == DM_REMOTE ? REDRAW_ROWS : REDRAW_ALL);
    wake_idle_wait();
  }
  if (!sum.active() && queue.connections() == 0) return -1;
  return static_cast<int>(std::clamp(QUEUE_LOOK_MS - (now - state.last_look), 1LL, QUEUE_LOOK_MS));
}

bool queue_running() { return transfer_queue().summary().running > 0 || transfer_queue().connections() > 0; }

void offer_saved_queue() {
  if (!state.saved_read) {
    state.saved_read = true;
    int bad_line = 0;
    const std::string path = queue_path();
    const QueueLoad loaded = load_queue(path, &state.saved, &bad_line);
    if (loaded == QUEUE_DAMAGED) message_box(MB_ERROR, msg(M_QUEUE_DAMAGED), path.c_str(), bad_line);
    if (loaded == QUEUE_UNREADABLE) message_box(MB_ERROR, msg(M_QUEUE_UNREADABLE), path.c_str(), std::strerror(errno));
    if (loaded != QUEUE_LOADED) state.saved = SavedQueue{};
    redraw_later(REDRAW_ALL);
  }
  if (state.saved.items.empty() || !site.connected || site.login_in_progress) return;
  const std::string key = site_key(site);
  if (!state.offered.insert(key).second) return;
  const int site_index = saved_site_index(state.saved, SavedSite{site.host, site.port, site.user});
  if (site_index < 0) return;
  std::vector<QueueFile> files;
  SavedQueue rest;
  rest.sites = state.saved.sites;
  for (const SavedItem& item : state.saved.items) {
    if (item.site != site_index) {
      rest.items.push_back(item);
      continue;
    }
    const int direction = item.direction == 1 ? TRANSFER_SEND : TRANSFER_RECEIVE;
    files.push_back(QueueFile{direction, item.remote_dir, item.remote_name, item.local_dir, item.local_name, item.size,
                              local_tm(item.time), direction == TRANSFER_SEND});
  }
  std::string where = site.user + "@" + site.host;
  redraw_later(REDRAW_ALL);
  if (!message_box(MB_YESNO, msg(M_QUEUE_OFFER), static_cast<int>(files.size()), where.c_str())) return;
  state.saved = rest;
  TransferQueue& queue = transfer_queue();
  queue.add_batch(queue.add_site(site), files);
  queue.run(parallel_sessions());
  cc_log(site, msg(M_RESP_QUEUED), static_cast<int>(files.size()));
  // Taken up: the file keeps only what is still left for other sites.
  if (!save_queue(queue_path(), state.saved))
    message_box(MB_ERROR, msg(M_QUEUE_NOT_SAVED), queue_path().c_str(), std::strerror(errno));
}

namespace {

// Until the queue has nothing running or waiting, or Esc.
bool wait_for_queue(TransferQueue& queue) {
  for (;;) {
    queue_task();
    const QueueSummary sum = queue.summary();
    if (!sum.active()) return true;
    status_popup(msg(M_QUEUE_EXIT_WAITING), sum.running, sum.waiting);
    if (read_key(QUEUE_EXIT_LOOK_MS) == KC_ESC) return false;
  }
}

// The items left, and those of other sites still kept from before, for
// the next start.
void keep_for_next_start(TransferQueue& queue) {
  SavedQueue kept = state.saved;
  const SavedQueue now = queue.unfinished();
  for (const SavedItem& item : now.items) {
    SavedItem moved = item;
    const SavedSite& s = now.sites[static_cast<std::size_t>(item.site)];
    moved.site = saved_site_index(kept, s);
    if (moved.site < 0) {
      moved.site = static_cast<int>(kept.sites.size());
      kept.sites.push_back(s);
    }
    kept.items.push_back(moved);
  }
  if (!save_queue(queue_path(), kept))
    message_box(MB_ERROR, msg(M_QUEUE_NOT_SAVED), queue_path().c_str(), std::strerror(errno));
}

}  // namespace

bool settle_queue_at_exit() {
  TransferQueue& queue = transfer_queue();
  const QueueSummary sum = queue.summary();
  if (!sum.active()) return true;
  const int answer = ask_box(MB_WARN, msg(M_QUEUE_EXIT_QUESTION), msg(M_QUEUE_EXIT_BUTTONS), sum.running, sum.waiting);
  redraw_later(REDRAW_ALL);
  if (answer == 0) return false;
  if (answer == 1 && !wait_for_queue(queue)) return false;
  queue.stop_all();
  bool ended_any = false;
  take_reports(queue, &ended_any);
  if (answer == 2) keep_for_next_start(queue);
  return true;
}
