#include "remote_ops/parallel_lanes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "config/messages.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "ftp/session_pool.h"
#include "panels/browsing_session.h"
#include "panels/transfer_screen.h"
#include "term/key_codes.h"
#include "term/keys.h"
#include "transfer/file_transfer.h"
#include "transfer/transfer2.h"
#include "util/paths.h"
#include "util/signal_free_thread.h"

namespace {

// How often the main thread reads the keys and draws while no connection
// has anything for it.
constexpr auto SERVICE_PAUSE = std::chrono::milliseconds(50);

// A result that means the connection itself was lost: the file goes to
// another connection, resumed. An extra connection that gave up logging in
// again (the server refused it) was lost too, unless the user stopped the
// batch; on the browsing session a given-up login is the user's Esc.
bool connection_lost(const Session& s, FtpResult result, int lane, bool halted) {
  if (s.connected || result == FTP_OK || result == FTP_SKIPPED) return false;
  return result != FTP_ABORTED || (lane > 0 && !halted);
}

// "[2]  40% name": one connection and its file.
std::string connection_line(int number, const TransferProgress& file, const std::string& name) {
  const std::uint64_t at = file.resumed + file.transferred;
  const int percent =
      file.expected == 0 ? 0 : static_cast<int>(std::min(100.0, static_cast<double>(at) * 100.0 / static_cast<double>(file.expected)));
  char line[512];
  std::snprintf(line, sizeof line, msg(M_TRANSFER_CONNECTION), number, percent, name.c_str());
  return line;
}

// The keys of a batch over several connections: Q and S as over one, and
// Esc as Q. Some connection may be waiting on the server's reply, where
// Esc is the key that gives up; the main thread alone reads the keys.
// B stops it too, to go on in the queue.
bool queue_key(KeyCode key) { return key == 'B' || key == 'b'; }

StopRequest batch_stop(KeyCode key) {
  return key == KC_ESC || queue_key(key) ? STOP_HALT : stop_from_key(key, DISPLAY_SCREEN);
}

}  // namespace

ParallelLanes::ParallelLanes(Batch& batch, int direction, const char* remote_dir,
                             const std::vector<ParallelFile>& files, const FileEnded& ended, int lanes,
                             bool queue_allowed)
    : batch_(batch),
      direction_(direction),
      remote_dir_(remote_dir),
      files_(files),
      ended_(ended),
      start_(time_now()),
      shared_(static_cast<int>(files.size()), lanes),
      queue_allowed_(queue_allowed),
      settings_(std::make_shared<const Settings>(settings)) {
  shared_.views[0].open = true;
  for (int lane = 1; lane < lanes; lane++) {
    auto extra = std::make_unique<Extra>();
    extra->session.tag = lane + 1;
    extra->observer = std::make_unique<LaneObserver>(shared_, lane);
    extra->session.observer = extra->observer.get();
    copy_login(extra->session, site);
    extras_.push_back(std::move(extra));
  }
}

ParallelLanes::~ParallelLanes() {
  for (auto& extra : extras_)
    if (extra->thread.joinable()) extra->thread.join();
}

SiteKnowledge ParallelLanes::learned() const {
  SiteKnowledge known = learned_by(site);
  for (const auto& extra : extras_) known.merge(learned_by(extra->session));
  return known;
}

void ParallelLanes::run() {
  LaneObserver::screen = site.observer;
  offer_queue_key(queue_allowed_);
  // The status screen, as the first file of a batch draws it.
  site.observer->file_starting(aggregate(nullptr));
  // Every connection moves files on a thread of its own, the browsing one
  // too; this thread only reads the keys, asks and draws.
  LaneObserver browsing_observer(shared_, 0, site.observer->user_present());
  site.observer = &browsing_observer;
  std::thread browsing = signal_free_thread(&ParallelLanes::browsing_lane, this);
  for (std::size_t i = 0; i < extras_.size(); i++)
    extras_[i]->thread = signal_free_thread(&ParallelLanes::extra_lane, this, static_cast<int>(i + 1));
  const int lanes = static_cast<int>(extras_.size()) + 1;
  for (;;) {
    service();
    std::unique_lock<std::mutex> hold(shared_.lock);
    if (shared_.lanes_ended == lanes) break;
    shared_.changed.wait_for(hold, SERVICE_PAUSE, [this, lanes] {
      return !shared_.tasks.empty() || !shared_.ended.empty() || shared_.lanes_ended == lanes;
    });
  }
  browsing.join();
  for (auto& extra : extras_) extra->thread.join();
  service();
  hand_untaken();
  draw_final();
  site.observer = LaneObserver::screen;
  LaneObserver::screen = &silent_observer;
  offer_queue_key(false);
  // The rate the batch ends with is that of all its connections together,
  // from the first byte any of them moved.
  const TransferReport whole = aggregate(nullptr);
  double first_byte = time_now();
  {
    const std::lock_guard<std::mutex> hold(shared_.lock);
    for (const LaneView& view : shared_.views)
      if (view.moved.transferred > 0) first_byte = std::min(first_byte, view.moved.start);
  }
  site.transfer_rate = measured_rate(whole.batch.transferred + whole.file.transferred, first_byte, time_now());
}

// The queue needs a connection beside the browsing one: not when the
// server was found to take only one, before or during this batch.
bool ParallelLanes::queue_room() {
  const std::lock_guard<std::mutex> hold(shared_.lock);
  return queue_allowed_ && !(shared_.limited > 0 && opened_ <= 1);
}

void ParallelLanes::hand_untaken() {
  std::vector<int> untaken;
  {
    const std::lock_guard<std::mutex> hold(shared_.lock);
    if (!shared_.to_queue) return;
    untaken = shared_.scheduler.waiting_files();
  }
  for (const int file : untaken) {
    batch_.pass_by(FTP_QUEUED);
    ended_(file, FTP_QUEUED);
    handed_.push_back(file);
  }
}

// The browsing session logs in again by itself on its next command when
// it lost its connection, so it takes files until none is left.
void ParallelLanes::browsing_lane() {
  use_settings_copy(settings_);
  take_files(0, site);
  {
    const std::lock_guard<std::mutex> hold(shared_.lock);
    ++shared_.lanes_ended;
  }
  shared_.changed.notify_all();
}

void ParallelLanes::extra_lane(int lane) {
  use_settings_copy(settings_);
  Session& s = extras_[static_cast<std::size_t>(lane - 1)]->session;
  const ExtraOpen opened = open_extra_session(s, remote_dir_.c_str());
  {
    const std::lock_guard<std::mutex> hold(shared_.lock);
    // A login given up because nothing was left to hand out is no limit.
    const bool given_up = shared_.scheduler.halted() || shared_.scheduler.finished();
    if (opened == EXTRA_LIMIT && !given_up) ++shared_.limited;
    if (opened == EXTRA_OPEN) ++opened_;
    shared_.views[lane].open = opened == EXTRA_OPEN;
    if (opened != EXTRA_OPEN) shared_.scheduler.retire(lane);
  }
  shared_.changed.notify_all();
  if (opened == EXTRA_OPEN) take_files(lane, s);
  close_extra_session(s);
  {
    const std::lock_guard<std::mutex> hold(shared_.lock);
    shared_.scheduler.retire(lane);
    shared_.views[lane].open = false;
    ++shared_.lanes_ended;
  }
  shared_.changed.notify_all();
}

void ParallelLanes::take_files(int lane, Session& s) {
  TransferProgress part{0, 0, 0, start_};
  int done = 0;
  for (;;) {
    int file = -1;
    {
      std::unique_lock<std::mutex> hold(shared_.lock);
      shared_.changed.wait(hold, [&] {
        file = shared_.scheduler.take(lane);
        return file >= 0 || shared_.scheduler.finished();
      });
      if (file < 0) return;
      shared_.views[lane].file = file;
    }
    const FtpResult result = run_file(s, file, &part, &done);
    if (!end_file(lane, s, result, part, done)) return;
  }
}

FtpResult ParallelLanes::run_file(Session& s, int file, TransferProgress* part, int* done) {
  const ParallelFile& f = files_[static_cast<std::size_t>(file)];
  ResumeVerdict restarted = RV_SAME;
  const FtpResult result = transfer_file(s, direction_, f.remote_name.c_str(), f.remote_dir.c_str(),
                                         f.local_name.c_str(), f.local_dir.c_str(), f.size, f.time, part,
                                         static_cast<int>(files_.size()), done, f.resume_at, &restarted);
  if (restarted != RV_SAME) {
    const std::lock_guard<std::mutex> hold(shared_.lock);
    batch_.note_restart(f.remote_dir.c_str(), f.remote_name.c_str(), restarted);
  }
  return result;
}

// The browsing session logs in again by itself on its next command; an
// extra one that lost its connection is not used any more.
bool ParallelLanes::end_file(int lane, Session& s, FtpResult result, const TransferProgress& part, int done) {
  bool lost = false;
  bool retried = false;
  int file;
  {
    const std::lock_guard<std::mutex> hold(shared_.lock);
    lost = connection_lost(s, result, lane, shared_.scheduler.halted());
    // Tried too often: the file failed; nobody stopped the batch.
    if (lost && result == FTP_ABORTED) result = FTP_FAILED;
    LaneView& view = shared_.views[static_cast<std::size_t>(lane)];
    file = view.file;
    view.moved = part;
    shared_.last_file = file;
    shared_.last_figures = view.current;
    view.current = TransferProgress{};
    view.files_done = done;
    view.file = -1;
    retried = lost && shared_.scheduler.give_back(lane);
    if (!retried) {
      shared_.scheduler.finish(lane);
      shared_.ended.emplace_back(file, result);
    }
    if (lost && lane > 0) shared_.scheduler.retire(lane);
  }
  shared_.changed.notify_all();
  if (retried) {
    const ParallelFile& f = files_[static_cast<std::size_t>(file)];
    std::string path = f.remote_dir;
    path_join(path, f.remote_name);
    cc_log(s, msg(M_RESP_TRANSFER_RETRIED), path.c_str());
  }
  return !(lost && lane > 0);
}

void ParallelLanes::service() {
  cc_log_take_pending();
  bool log_changed;
  {
    const std::lock_guard<std::mutex> hold(shared_.lock);
    log_changed = shared_.log_changed;
    shared_.log_changed = false;
  }
  if (log_changed) LaneObserver::screen->control_log_changed();
  run_tasks();
  read_keys();
  apply_ended();
  draw();
}

// One question at a time, each answered once; after Q nobody is asked and
// the connection that asked gets no answer (it stops anyway).
void ParallelLanes::run_tasks() {
  for (;;) {
    MainTask* task;
    bool halted;
    {
      const std::lock_guard<std::mutex> hold(shared_.lock);
      if (shared_.tasks.empty()) return;
      task = shared_.tasks.front();
      shared_.tasks.pop_front();
      halted = shared_.scheduler.halted();
    }
    if (!halted) task->run();
    {
      const std::lock_guard<std::mutex> hold(shared_.lock);
      task->done = true;
    }
    shared_.changed.notify_all();
  }
}

// A stop is logged with the key that asked for it. A second stop gives up
// the waits for what the servers still owe.
void ParallelLanes::read_keys() {
  KeyCode key = poll_key();
  if (queue_key(key) && !queue_room()) {
    cc_log(site, "%s", msg(M_QUEUE_ONE_CONNECTION));
    LaneObserver::screen->control_log_changed();
    key = 0;
  }
  const StopRequest asked = batch_stop(key);
  if (asked == STOP_NONE) return;
  {
    const std::lock_guard<std::mutex> hold(shared_.lock);
    if (asked == STOP_HALT) shared_.halt();
    if (queue_key(key)) shared_.to_queue = true;
    if (asked == STOP_SKIP) shared_.scheduler.skip_file(shared_.shown_file);
  }
  shared_.changed.notify_all();
  if (asked != STOP_HALT || queue_key(key)) return;
  cc_log(site, "%s", msg(key == KC_ESC ? M_RESP_BATCH_STOPPED_ESC : M_RESP_BATCH_STOPPED_Q));
  LaneObserver::screen->control_log_changed();
}

// Log lines and marks as the files end, in the order they end.
void ParallelLanes::apply_ended() {
  for (;;) {
    std::pair<int, FtpResult> ended;
    {
      const std::lock_guard<std::mutex> hold(shared_.lock);
      if (shared_.ended.empty()) return;
      ended = shared_.ended.front();
      shared_.ended.pop_front();
      // Stopped by B: the queue resumes it.
      if (shared_.to_queue && ended.second == FTP_ABORTED) ended.second = FTP_QUEUED;
    }
    if (ended.second == FTP_QUEUED) handed_.push_back(ended.first);
    batch_.pass_by(ended.second);
    if (ended_(ended.first, ended.second) != 0) {
      {
        const std::lock_guard<std::mutex> hold(shared_.lock);
        if (!shared_.scheduler.halted()) shared_.halt();
      }
      shared_.changed.notify_all();
    }
  }
}

// The whole batch as one transfer: the file shown is that of the first
// connection with one; the others' count in the batch's figures.
TransferReport ParallelLanes::aggregate(std::vector<std::string>* lines) {
  TransferReport r{};
  r.batch = TransferProgress{batch_.total(), 0, 0, start_};
  r.files_in_batch = static_cast<int>(files_.size());
  r.display_kind = DISPLAY_SCREEN;
  r.direction = direction_;
  const std::lock_guard<std::mutex> hold(shared_.lock);
  int shown = -1;
  for (std::size_t lane = 0; lane < shared_.views.size(); lane++) {
    const LaneView& view = shared_.views[lane];
    r.files_done += view.files_done;
    r.batch.resumed += view.moved.resumed;
    r.batch.transferred += view.moved.transferred;
    if (view.file < 0) continue;
    const ParallelFile& f = files_[static_cast<std::size_t>(view.file)];
    if (lines != nullptr) lines->push_back(connection_line(static_cast<int>(lane) + 1, view.current, f.remote_name));
    if (shown < 0) {
      shown = view.file;
      r.file = view.current;
      continue;
    }
    r.batch.resumed += view.current.resumed;
    r.batch.transferred += view.current.transferred;
  }
  if (shown < 0 && shared_.last_file >= 0) {
    shown = shared_.last_file;
    r.file = shared_.last_figures;
    // The screen adds the file shown to the batch: its bytes are in the
    // batch's already.
    r.batch.resumed -= std::min(r.batch.resumed, r.file.resumed);
    r.batch.transferred -= std::min(r.batch.transferred, r.file.transferred);
  }
  if (shown >= 0) r.name = files_[static_cast<std::size_t>(shown)].remote_name.c_str();
  shared_.shown_file = shown;
  return r;
}

void ParallelLanes::draw() {
  if (!transfer_status_recent(time_now())) draw_final();
}

// Also the screen the batch ends on: where it ended, however recent the
// figures drawn before.
void ParallelLanes::draw_final() {
  if (display_mode != DM_TRANSFER) return;
  std::vector<std::string> lines;
  const TransferReport r = aggregate(&lines);
  show_transfer_status(r.batch, r.file, r.files_in_batch, r.files_done, r.name, DISPLAY_SCREEN, direction_);
  show_connection_lines(lines);
}
