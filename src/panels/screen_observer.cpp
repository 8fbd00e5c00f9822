#include "panels/screen_observer.h"

#include <string>
#include <vector>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "core/display.h"
#include "ftp/tls.h"
#include "panels/cc_view.h"
#include "panels/panel.h"
#include "panels/quick_search.h"
#include "panels/refresh.h"
#include "panels/status_popup.h"
#include "panels/transfer_screen.h"
#include "term/layers.h"
#include "transfer/transfer2.h"
#include "ui/bell.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"

namespace {

constexpr int BELL_QUESTION = 1;

// The certificate question: the fingerprint is wider than a screen, so it
// is shown in two halves, cut at its middle colon ("XX:" per byte but the last).
int certificate_question(const char* where, const CertificateInfo& info, bool changed) {
  const size_t bytes = (info.fingerprint.size() + 1) / 3;
  const size_t cut = bytes >= 2 ? bytes / 2 * 3 - 1 : info.fingerprint.size();
  const std::string first = info.fingerprint.substr(0, cut);
  const std::string second = cut < info.fingerprint.size() ? info.fingerprint.substr(cut + 1) : "";
  const MessageId text = changed ? M_TLS_CERT_CHANGED : M_TLS_CERT_UNVERIFIED;
  const MessageId buttons = changed ? M_TLS_CERT_CHANGED_BUTTONS : M_TLS_CERT_BUTTONS;
  return ask_box(changed ? MB_ERROR : MB_YESNO, msg(text), msg(buttons), where, info.problem.c_str(),
                 info.subject.c_str(), info.issuer.c_str(), info.not_before.c_str(),
                 info.not_after.c_str(), first.c_str(), second.c_str());
}

void show_progress(const TransferReport& r) {
  show_transfer_status(r.batch, r.file, r.files_in_batch, r.files_done, r.name, r.display_kind,
                       r.direction);
}

class ScreenObserver : public KeyboardObserver {
 public:
  void control_log_changed() override {
    if (display_mode == DM_CONTROL) draw_cc_view();
  }
  // With auto-switch-to-control the user watches every exchange; the view
  // before comes back whole after it.
  void exchange_started() override {
    views_.push_back(display_mode);
    if (settings.auto_switch_to_control && display_mode != DM_CONTROL) show_control_view();
  }
  void exchange_ended() override {
    const int before = take_view();
    if (before < 0 || display_mode == before) return;
    display_mode = before;
    refresh_display(REDRAW_ALL);
  }
  void site_connecting() override {
    display_mode = DM_CONTROL;
    refresh_display(REDRAW_ALL);
  }
  // A login is watched in the control view; a failed one stays there, so
  // that the user reads why.
  void login_started() override {
    views_.push_back(display_mode);
    display_mode = DM_CONTROL;
  }
  void login_ended(bool logged_in) override {
    const int before = take_view();
    if (!logged_in || before < 0) return;
    display_mode = before;
    refresh_display(REDRAW_ALL);
  }
  void transfer_trouble() override { show_control_view(); }
  void status_done() override { refresh_display(REDRAW_ALL); }
  // The transfer screen the reconnection covered comes back with its figures.
  void connection_restored() override {
    if (display_mode == DM_TRANSFER) redraw_layers();
  }
  void site_reset() override { reset_remote_panel(); }
  // A listing read again (after a delete, a rename, a refresh) ends the
  // quick search: its letters may no longer lead anywhere.
  void listing_read() override {
    quick_search.clear();
    sort_remote_dir();
    if (after_listing != nullptr) after_listing();
  }
  // Another directory: its names start at their first character.
  void dir_changed() override {
    quick_search.clear();
    remote_hscroll = 0;
  }

  void (*after_listing)() = nullptr;

  void status(const char* text) override { status_popup("%s", text); }
  void process_status(const char* text) override { set_process_status("%s", text); }

  void transfer_starting() override {
    if (display_mode != DM_TRANSFER) status_popup("%s", msg(M_STARTING_TRANSFER));
  }
  // A later file of a batch writes over the frame its first one drew.
  void file_starting(const TransferReport& r) override {
    const bool frame_shown = display_mode == DM_TRANSFER && r.files_done > 0;
    if (r.display_kind == DISPLAY_SCREEN && !frame_shown) draw_transfer_frame();
  }
  // Within a batch the next file's figures follow soon; its last file
  // shows where the batch ended.
  void progress(const TransferReport& r, bool file_end) override {
    const bool last = file_end && r.files_done >= r.files_in_batch;
    if (last || !transfer_status_recent(time_now()))
      show_progress(r);
    else if (file_end && r.display_kind == DISPLAY_SCREEN)
      hold_transfer_status(r.batch, r.file, r.files_in_batch, r.files_done, r.name, r.direction);
  }
  bool user_present() override { return interactive != 0; }
  void notice(NoticeKind kind, const char* text) override {
    message_box(kind == NOTICE_ERROR ? MB_ERROR : MB_INFO, "%s", text);
  }
  int ask_certificate(const char* where, const CertificateInfo& info, bool changed) override {
    return certificate_question(where, info, changed);
  }
  bool ask_text(const char* prompt, std::string& text, int size, TextKind kind) override {
    const int flags = kind == TEXT_SECRET ? EF_PASSWORD : kind == TEXT_FILE_NAME ? EF_FILE : 0;
    return entry_field(prompt, text, size, flags) == EDIT_ACCEPTED;
  }
  int ask_existing_file(const char* text, const char* buttons) override {
    ring_bell(BELL_QUESTION);
    return ask_box(MB_WARN, "%s", buttons, text);
  }
  void fatal(const char* text) override { fatal_error("%s", text); }
  void ending() override { restore_terminal(); }

 private:
  static void show_control_view() {
    display_mode = DM_CONTROL;
    draw_cc_view();
  }
  // The view an exchange or a login began in, innermost last; -1 when none.
  int take_view() {
    if (views_.empty()) return -1;
    const int view = views_.back();
    views_.pop_back();
    return view;
  }
  std::vector<int> views_;
};

}  // namespace

EngineObserver& screen_observer(void (*after_listing)()) {
  static ScreenObserver observer;
  if (after_listing != nullptr) observer.after_listing = after_listing;
  return observer;
}
