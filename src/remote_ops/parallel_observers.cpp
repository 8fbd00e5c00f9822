// The observers of a parallel batch's connections.
#include <chrono>
#include <string>

#include "remote_ops/parallel_state.h"

EngineObserver* LaneObserver::screen = &silent_observer;

void LaneObserver::control_log_changed() {
  const std::lock_guard<std::mutex> hold(shared_.lock);
  shared_.log_changed = true;
}

void LaneObserver::progress(const TransferReport& report, bool /*file_end*/) {
  const std::lock_guard<std::mutex> hold(shared_.lock);
  shared_.views[lane_].current = report.file;
}

void ParallelShared::halt() {
  if (scheduler.halted()) give_up_waits = true;
  scheduler.halt();
}

// Q stops the data of every connection at once. One whose data it stopped
// still reads the replies its server owes for that transfer, as a stop
// over one connection does (a wait given up costs the connection); any
// other wait on a server gives way at once, and a second Q or Esc gives up
// every wait. S skips only the file the screen shows. A connection still
// logging in once nothing is left to hand out is given up.
StopRequest ParallelShared::stop_for(int lane, int display_kind) {
  LaneView& view = views[static_cast<std::size_t>(lane)];
  if (lane > 0 && !view.open && (scheduler.halted() || scheduler.finished())) return STOP_HALT;
  if (scheduler.halted()) {
    if (display_kind == DISPLAY_SCREEN) view.data_stopped = true;
    return display_kind == DISPLAY_SCREEN || !view.data_stopped || give_up_waits ? STOP_HALT : STOP_NONE;
  }
  if (display_kind == DISPLAY_SCREEN && scheduler.skip_asked(lane)) return STOP_SKIP;
  return STOP_NONE;
}

StopRequest LaneObserver::stop_requested(int display_kind) {
  const std::lock_guard<std::mutex> hold(shared_.lock);
  return shared_.stop_for(lane_, display_kind);
}

StopRequest LaneObserver::wait_for_key(int milliseconds) {
  if (lane_ > 0) return STOP_HALT;
  std::unique_lock<std::mutex> hold(shared_.lock);
  shared_.changed.wait_for(hold, std::chrono::milliseconds(milliseconds),
                           [this] { return shared_.scheduler.halted(); });
  return shared_.scheduler.halted() ? STOP_HALT : STOP_NONE;
}

void LaneObserver::on_main(const std::function<void()>& run, bool always) {
  MainTask task{run, false, always};
  std::unique_lock<std::mutex> hold(shared_.lock);
  shared_.tasks.push_back(&task);
  shared_.changed.notify_all();  // the main thread waits for work
  shared_.changed.wait(hold, [&task] { return task.done; });
}

void LaneObserver::notice(NoticeKind kind, const char* text) {
  const std::string shown = text;
  on_main([kind, &shown] { screen->notice(kind, shown.c_str()); });
}

// Only the browsing session asks: an extra connection refuses what the
// user did not let in there.
int LaneObserver::ask_certificate(const char* where, const CertificateInfo& info, bool changed) {
  if (lane_ > 0) return 0;
  int chosen = 0;
  on_main([&] { chosen = screen->ask_certificate(where, info, changed); });
  return chosen;
}

int LaneObserver::ask_existing_file(const char* text, const char* buttons) {
  int chosen = 0;
  on_main([&] { chosen = screen->ask_existing_file(text, buttons); });
  return chosen;
}

bool LaneObserver::ask_text(const char* prompt, std::string& text, int size, TextKind kind) {
  bool accepted = false;
  on_main([&] { accepted = screen->ask_text(prompt, text, size, kind); });
  return accepted;
}

// An end the engine cannot go on from: the main thread shows it and ends
// the program with the terminal given back, so no lane's thread calls exit.
void LaneObserver::fatal(const char* text) {
  const std::string shown = text;
  on_main([&shown] { screen->fatal(shown.c_str()); });
}
