// What the engine (the control connection and the transfers) reports and
// asks while it works. The engine draws nothing and reads no keys: the
// screens implement this above it and the owner sets it on the s. The
// defaults here are silent: nothing shown, nobody asked, never stopped.
#pragma once

struct Session;
#include <cstdint>
#include <string>

struct CertificateInfo;

// Sizes and offsets are 64-bit so that files of 4 GiB and more transfer,
// resume and total correctly.
struct TransferProgress {
  std::uint64_t expected = 0;     // size expected (one file) or total (batch)
  std::uint64_t resumed = 0;      // bytes already present locally
  std::uint64_t transferred = 0;  // bytes moved
  double start = 0;               // seconds
  double end = 0;                 // seconds: when the data stopped (one file)
};

constexpr int DISPLAY_SCREEN = 1;  // full transfer status screen, keys Q and S
constexpr int DISPLAY_POPUP = 2;   // progress popup, Esc

// One moment of a transfer: the figures the status screen or popup shows.
struct TransferReport {
  TransferProgress batch, file;
  int files_in_batch = 0, files_done = 0;
  const char* name = nullptr;
  int display_kind = DISPLAY_POPUP;
  int direction = 0;
};

// What the user asked of a running transfer.
enum StopRequest : int { STOP_NONE = 0, STOP_HALT = 1, STOP_SKIP = 2 };

// The keys of a running transfer: Q halts and S skips on the status screen,
// Esc halts the popup; any other key (or none, 0 or less) asks nothing.
StopRequest stop_from_key(int key, int display_kind);

enum NoticeKind : int { NOTICE_INFO = 0, NOTICE_ERROR = 1 };

// What a typed text is: each kind keeps its own history, a secret none.
enum TextKind : int { TEXT_PLAIN = 0, TEXT_SECRET = 1, TEXT_FILE_NAME = 2 };

struct EngineObserver {
  virtual ~EngineObserver() = default;

  // A line was added to the control-connection log, or the connection's
  // state changed: the control view shows it if it is on screen.
  virtual void control_log_changed() {}
  // What happens, for the layer above to choose what is shown; the engine
  // never picks a view itself.
  // An exchange (a command and its reply) begins and ends. Exchanges nest:
  // a lost connection is logged in to again inside one.
  virtual void exchange_started() {}
  virtual void exchange_ended() {}
  // A new site is about to be connected to.
  virtual void site_connecting() {}
  // A login begins, and ends (logged_in: whether it worked).
  virtual void login_started() {}
  virtual void login_ended(bool /*logged_in*/) {}
  // A data connection did not open, stalled or failed: what the control
  // connection says next tells why.
  virtual void transfer_trouble() {}
  // The work a status line told of is over.
  virtual void status_done() {}
  // The control connection was lost and made again under the current view.
  virtual void connection_restored() {}
  // A new site was set up on the session: what shows it starts afresh.
  virtual void site_reset() {}
  // The session's current cache slot holds a listing read anew.
  virtual void listing_read() {}
  // The session's cache shows another directory.
  virtual void dir_changed() {}

  // A line about work in progress (the one-line popup).
  virtual void status(const char* /*text*/) {}
  // The activity shown by ps.
  virtual void process_status(const char* /*text*/) {}

  // A transfer is about to open its data connection.
  virtual void transfer_starting() {}
  // The data of one file begins to flow.
  virtual void file_starting(const TransferReport& /*report*/) {}
  // Progress of the data. At the end of a file (file_end) the figures are
  // kept to be shown even when drawing them now would be too soon.
  virtual void progress(const TransferReport& /*report*/, bool /*file_end*/) {}
  // Polled while the data flows, and (as a popup's, DISPLAY_POPUP) while a
  // connection, a reply or a walk is awaited.
  virtual StopRequest stop_requested(int /*display_kind*/) { return STOP_NONE; }
  // The pause before another try: up to milliseconds, ended early by a
  // key; STOP_HALT when that key asks to give up (Esc).
  virtual StopRequest wait_for_key(int milliseconds);

  // Whether a user is there to answer questions and read boxes.
  virtual bool user_present() { return false; }
  // A box the user must acknowledge.
  virtual void notice(NoticeKind /*kind*/, const char* /*text*/) {}
  // The certificate question about the server at where: the button chosen,
  // 1-based, 0 for none (refused).
  virtual int ask_certificate(const char* /*where*/, const CertificateInfo& /*info*/,
                              bool /*changed*/) {
    return 0;
  }
  // A text the user types, at most size - 1 characters, starting from
  // text; false when cancelled.
  virtual bool ask_text(const char* /*prompt*/, std::string& /*text*/, int /*size*/, TextKind /*kind*/) {
    return false;
  }
  // What to do with a local file a download would write to: the button of
  // buttons (newline-separated) chosen, 1-based, 0 for none.
  virtual int ask_existing_file(const char* /*text*/, const char* /*buttons*/) { return 0; }
  // An error the program cannot go on from: shown before the process ends.
  virtual void fatal(const char* /*text*/) {}
  // The run ends now: the terminal is given back.
  virtual void ending() {}
};

// Takes the user's stop and skip from the keyboard, and draws nothing.
struct KeyboardObserver : EngineObserver {
  StopRequest stop_requested(int display_kind) override;
  StopRequest wait_for_key(int milliseconds) override;
};

// The observer of a site nobody has attached one to.
extern EngineObserver silent_observer;

// The site's observer given printf-style texts.
void report_status(Session& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void report_process_status(Session& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void report_notice(Session& s, NoticeKind kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Shows text as the observer shows fatal errors, then ends the process with status 1.
[[noreturn]] void engine_fatal(Session& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
