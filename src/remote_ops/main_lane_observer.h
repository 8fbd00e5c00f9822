// The browsing session's observer during a parallel batch: the screen's,
// except that its figures go into the batch's and that every poll for a
// key also looks after the other connections.
#pragma once
#include <string>

#include "ftp/engine_observer.h"
#include "remote_ops/parallel_lanes.h"

// Forwards almost every event to screen_ unchanged. Two kinds are redirected: file starts and
// progress update the shared lane views, and stop checks go to the lanes.
class MainLaneObserver : public EngineObserver {
 public:
  MainLaneObserver(EngineObserver& screen, ParallelLanes& lanes) : screen_(screen), lanes_(lanes) {}
  void control_log_changed() override { screen_.control_log_changed(); }
  void exchange_started() override { screen_.exchange_started(); }
  void exchange_ended() override { screen_.exchange_ended(); }
  void site_connecting() override { screen_.site_connecting(); }
  void login_started() override { screen_.login_started(); }
  void login_ended(bool logged_in) override { screen_.login_ended(logged_in); }
  void transfer_trouble() override { screen_.transfer_trouble(); }
  void status_done() override { screen_.status_done(); }
  void connection_restored() override { screen_.connection_restored(); }
  void status(const char* text) override { screen_.status(text); }
  void process_status(const char* text) override { screen_.process_status(text); }
  void transfer_starting() override { screen_.transfer_starting(); }
  // A file start and each progress report do the same thing: they store report.file as view 0's
  // current file. This is done under the shared lock, because the same views are shared among the
  // lanes. The report's figures are not passed to the screen.
  void file_starting(const TransferReport& report) override { progress(report, false); }
  void progress(const TransferReport& report, bool /*file_end*/) override {
    const std::lock_guard<std::mutex> hold(lanes_.shared().lock);
    lanes_.shared().views[0].current = report.file;
  }
  // Stop checks go to lanes_.main_stop, while waiting for a key still goes to the screen.
  StopRequest stop_requested(int display_kind) override { return lanes_.main_stop(display_kind); }
  StopRequest wait_for_key(int milliseconds) override { return screen_.wait_for_key(milliseconds); }
  bool user_present() override { return screen_.user_present(); }
  void notice(NoticeKind kind, const char* text) override { screen_.notice(kind, text); }
  int ask_certificate(const char* where, const CertificateInfo& info, bool changed) override {
    return screen_.ask_certificate(where, info, changed);
  }
  bool ask_text(const char* prompt, std::string& text, int size, TextKind kind) override {
    return screen_.ask_text(prompt, text, size, kind);
  }
  int ask_existing_file(const char* text, const char* buttons) override {
    return screen_.ask_existing_file(text, buttons);
  }
  void fatal(const char* text) override { screen_.fatal(text); }
  void ending() override { screen_.ending(); }

 private:
  // Both are held by reference, so the screen observer and the lanes must outlive this object.
  EngineObserver& screen_;
  ParallelLanes& lanes_;
};
