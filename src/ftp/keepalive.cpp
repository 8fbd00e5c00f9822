// The keepalive NOOP: an exchange that no command of the user's asked for,
// so that it never reconnects and never shows in the control-connection log.
// Its reply is read only once it has come, so a server that went away
// without a word never holds the keyboard.
#include "ftp/keepalive.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include "config/debug_log.h"
#include "config/settings.h"
#include "ftp/conn.h"
#include "ftp/exchange.h"
#include "util/clock.h"

namespace {

constexpr int REPLY_WAIT_MS = 5000;

// Ends the NOOP's exchange: its reply (or the connection) is dealt with.
void noop_done(Session& s, bool answered) {
  s.noop_sent_ms = 0;
  if (answered || !s.connected) return;
  s.quiet = true;
  CloseControlConnection(s);
  s.quiet = false;
  debug_log("keepalive failed: connection closed\n");
}

// Bytes wait on the control connection (or its end): the reply can be
// read without waiting on the server.
bool reply_ready(Session& s, int wait_ms) {
  if (ControlInputPending(s)) return true;
  pollfd watched{s.control_socket, POLLIN, 0};
  return poll(&watched, 1, std::max(wait_ms, 0)) > 0;
}

// Reads the reply that has come. A reply the server sent on its own while
// idle ("421 Timeout") is read here as the answer, and rightly counts as a
// failure.
void read_noop_reply(Session& s) {
  s.quiet = true;
  int cls = 0;
  const FtpResult read = ReadControlConnection(s, &cls, nullptr);
  s.quiet = false;
  noop_done(s, read == FTP_OK && cls == 2);
}

int ms_left(const Session& s) {
  return static_cast<int>(std::max(0LL, s.noop_sent_ms + keepalive_reply_ms() - monotonic_ms()));
}

}  // namespace

int keepalive_reply_ms() {
  const int limit = network_timeout_seconds();
  return limit > 0 ? std::min(REPLY_WAIT_MS, limit * 1000) : REPLY_WAIT_MS;
}

FtpResult send_keepalive(Session& s) {
  if (!s.connected || s.login_in_progress || s.control_socket < 0) return FTP_OK;
  if (s.noop_sent_ms != 0) return FTP_OK;  // the last one is still owed its reply
  constexpr char kNoop[] = "NOOP\r\n";
  Conn control{s.control_socket, s.control_tls};
  debug_log("CC: sending [NOOP] to keep the connection\n");
  s.noop_sent_ms = std::max(1LL, monotonic_ms());
  if (conn_send(control, kNoop, std::strlen(kNoop), false) < 0) {
    noop_done(s, false);
    return FTP_FAILED;
  }
  return FTP_OK;
}

int check_keepalive(Session& s) {
  if (s.noop_sent_ms == 0) return -1;
  if (!s.connected) {
    s.noop_sent_ms = 0;
    return -1;
  }
  if (reply_ready(s, 0)) {
    read_noop_reply(s);
    return -1;
  }
  const int left = ms_left(s);
  if (left > 0) return left;
  noop_done(s, false);
  return -1;
}

void settle_keepalive(Session& s, bool quitting) {
  if (s.noop_sent_ms == 0) return;
  if (s.connected && reply_ready(s, quitting ? 0 : ms_left(s))) {
    read_noop_reply(s);
    return;
  }
  noop_done(s, false);
}
