// What the connections of a parallel batch share with the main thread,
// which alone draws, reads keys, asks the user and touches the panels.
// Everything here is read and written under `lock`.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ftp/engine_observer.h"
#include "ftp/ftp_result.h"
#include "transfer/scheduler.h"

// One file of a parallel batch, as transfer_file takes it.
struct ParallelFile {
  std::string remote_name, remote_dir, local_name, local_dir;
  std::int64_t size = 0;
  std::tm time{};
  std::int64_t resume_at = 0;  // an upload: the bytes the server holds already
};

// What the screen shows of one connection.
struct LaneView {
  bool open = false;          // logged in and taking files
  int file = -1;              // its file now, or -1
  TransferProgress moved{};   // its files ended so far (the batch record it was handed)
  TransferProgress current{}; // its file now
  int files_done = 0;
  // The stop has ended its data: it reads what its server still owes for
  // the stopped transfer (bounded by the engine) instead of closing.
  bool data_stopped = false;
};

// Something only the main thread may do (a question, a box), asked by a
// connection that waits for it to be done.
struct MainTask {
  std::function<void()> run;
  bool done = false;
  // Run also after the batch halted: what the screen must see whatever
  // happens (a view pushed by one event is popped by the next).
  bool always = false;
};

struct ParallelShared {
  ParallelShared(int files, int lanes) : scheduler(files, lanes), views(static_cast<std::size_t>(lanes)) {}
  std::mutex lock;
  std::condition_variable changed;  // a file ended, a task was done, the batch halted
  Scheduler scheduler;
  std::vector<LaneView> views;
  std::deque<std::pair<int, FtpResult>> ended;  // file and FtpResult, as they end
  std::deque<MainTask*> tasks;
  int limited = 0;  // connections the server refused as too many
  int lanes_ended = 0;  // connections whose thread is done
  bool log_changed = false;
  // Stopped twice: nobody waits on the server any more, not even for the
  // replies a stopped transfer still owes.
  bool give_up_waits = false;
  // The file that ended last and its figures: what the screen shows of a
  // file once no connection has one.
  int last_file = -1;
  // The file the status screen shows, which S skips.
  int shown_file = -1;
  // B: the batch stops here and what it has not done goes to the queue.
  bool to_queue = false;
  TransferProgress last_figures{};

  // Stops the batch (under lock).
  void halt();
  // What the connection of lane is asked to do (under lock).
  StopRequest stop_for(int lane, int display_kind);
};

// The observer of a connection of a parallel batch, each on a thread of
// its own: it draws nothing, hands what the screen must show or ask to the
// main thread, and stops or skips as the batch says. The browsing
// session's (lane 0) shows what the screen showed of it before the batch
// (its logins, stalls and the control view); an extra one shows nothing.
class LaneObserver : public EngineObserver {
 public:
  LaneObserver(ParallelShared& shared, int lane, bool user_present = false)
      : shared_(shared), lane_(lane), user_present_(user_present) {}
  void control_log_changed() override;
  void exchange_started() override { show([] { screen->exchange_started(); }); }
  void exchange_ended() override { show([] { screen->exchange_ended(); }); }
  void site_connecting() override { show([] { screen->site_connecting(); }); }
  void login_started() override { show([] { screen->login_started(); }); }
  void login_ended(bool logged_in) override { show([logged_in] { screen->login_ended(logged_in); }); }
  void transfer_trouble() override { show([] { screen->transfer_trouble(); }); }
  void status_done() override { show([] { screen->status_done(); }); }
  void connection_restored() override { show([] { screen->connection_restored(); }); }
  void status(const char* text) override { show([shown = std::string(text)] { screen->status(shown.c_str()); }); }
  void process_status(const char* text) override {
    show([shown = std::string(text)] { screen->process_status(shown.c_str()); });
  }
  void file_starting(const TransferReport& report) override { progress(report, false); }
  void progress(const TransferReport& report, bool file_end) override;
  StopRequest stop_requested(int display_kind) override;
  // The browsing session pauses before another login until the batch
  // halts; an extra one that fails is not used.
  StopRequest wait_for_key(int milliseconds) override;
  bool user_present() override { return user_present_; }
  void notice(NoticeKind kind, const char* text) override;
  int ask_certificate(const char* where, const CertificateInfo& info, bool changed) override;
  int ask_existing_file(const char* text, const char* buttons) override;
  bool ask_text(const char* prompt, std::string& text, int size, TextKind kind) override;
  void fatal(const char* text) override;

  // The screen's observer, which the main thread asks on this one's behalf.
  static EngineObserver* screen;

 private:
  // Runs task on the main thread and waits until it is done (or the batch
  // halted, unless always).
  void on_main(const std::function<void()>& task, bool always = false);
  // What the browsing session showed of itself, on the main thread.
  void show(const std::function<void()>& task) {
    if (lane_ == 0) on_main(task, true);
  }
  ParallelShared& shared_;
  int lane_;
  const bool user_present_;
};
