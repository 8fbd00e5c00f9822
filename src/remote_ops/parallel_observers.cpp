// The observers of a parallel batch's extra connections.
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

// Q stops every connection at once; S only the file each one has now.
StopRequest LaneObserver::stop_requested(int display_kind) {
  const std::lock_guard<std::mutex> hold(shared_.lock);
  if (shared_.scheduler.halted()) return STOP_HALT;
  if (display_kind == DISPLAY_SCREEN && shared_.scheduler.skip_asked(lane_)) return STOP_SKIP;
  return STOP_NONE;
}

void LaneObserver::on_main(const std::function<void()>& run) {
  MainTask task{run};
  std::unique_lock<std::mutex> hold(shared_.lock);
  shared_.tasks.push_back(&task);
  shared_.changed.wait(hold, [&task] { return task.done; });
}

void LaneObserver::notice(NoticeKind kind, const char* text) {
  const std::string shown = text;
  on_main([kind, &shown] { screen->notice(kind, shown.c_str()); });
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
