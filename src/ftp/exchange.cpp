// The command and reply exchange on the control connection.
#include "ftp/exchange.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "config/debug_log.h"
#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/conn.h"
#include "ftp/keepalive.h"
#include "ftp/login.h"
#include "ftp/server_dir.h"
#include "ftp/session.h"
#include "ftp/site_address.h"
#include "ftp/tls.h"
#include "util/clock.h"

namespace {
// A server that drops the connection at every command would otherwise be
// logged in to again for ever; after this many repeats the command fails.
constexpr int MAX_REPEATS = 5;
// A reply this long is no answer but a server gone wrong; it would fill
// the log for as long as the server liked.
constexpr std::size_t REPLY_BYTES_MAX = 1 << 20;
// Unasked replies dropped before one command; a server that keeps talking
// on its own past these is not listened to.
constexpr int STRAY_REPLIES_MAX = 8;
// How a wait for reply bytes ended besides the DataWait results.
constexpr int REPLY_TOO_LONG = 100;
constexpr int RECONNECT_DELAY_MAX = 30;        // seconds between tries at most
constexpr int RECONNECT_TRIES_UNATTENDED = 5;  // tries of a fetch nobody watches

// The lines of the last reply kept for callers that read them all (FEAT):
// the first ones up to this many, and the last.
constexpr std::size_t REPLY_LINES_KEPT = 1024;

void keep_reply_line(Session& s, const std::string& line) {
  if (s.reply_lines.size() < REPLY_LINES_KEPT)
    s.reply_lines.push_back(line);
  else
    s.reply_lines.back() = line;
}

Conn control_conn(Session& s) { return Conn{s.control_socket, s.control_tls}; }

// A command goes out whole and alone: a line break or NUL from a name would
// smuggle in a second command, and a command cut to fit names another file.
bool sendable(const char* command, int length) {
  return length >= 0 && length < COMMAND_BUFFER - 2 &&
         std::strlen(command) == static_cast<size_t>(length) && !std::strpbrk(command, "\r\n");
}

// The next byte of the control connection: what an earlier read took in,
// else one read of whatever has arrived by the deadline. DW_OK with the
// byte, else how the wait ended (DW_FAILED: the connection is gone).
int next_control_byte(Session& s, char* byte, double deadline) {
  ControlInput& input = s.control_input;
  if (input.at >= input.bytes.size()) {
    Conn control = control_conn(s);
    char buffer[4096];
    // Bytes TLS has already decrypted are there at once.
    const int waited = conn_buffered(control) ? DW_OK : wait_until(s, s.control_socket, false, deadline);
    if (waited != DW_OK) return waited;
    const ssize_t got = conn_read(control, buffer, sizeof buffer);
    debug_log("ReadControlConnection(): read returned %d\n", static_cast<int>(got));
    if (got <= 0) {
      if (control.unclean_end) cc_log(s, "%s", msg(M_RESP_TLS_NO_SHUTDOWN));
      return DW_FAILED;
    }
    input.bytes.assign(buffer, static_cast<std::size_t>(got));
    input.at = 0;
  }
  *byte = input.bytes[input.at++];
  return DW_OK;
}

// A reply that did not come whole: the connection is closed, since what
// the server sends later would answer the wrong command.
FtpResult reply_broken(Session& s, int why) {
  if (why == DW_TIMED_OUT) cc_log(s, "%s", count_text(M_RESP_REPLY_TIMEOUT, M_RESP_REPLY_TIMEOUT1, network_timeout_seconds()).c_str());
  if (why == DW_ESCAPE) cc_log(s, "%s", msg(M_RESP_REPLY_ABORTED));
  if (why == REPLY_TOO_LONG) cc_log(s, "%s", msg(M_RESP_REPLY_TOO_LONG));
  s.reply_abandoned = why == DW_ESCAPE;
  if (why == DW_FAILED) s.server_closes++;
  CloseControlConnection(s);
  s.observer->control_log_changed();
  return FTP_LOST;
}

// Bytes of a reply nobody asked for wait on the control connection (or it
// has been closed, which reading tells). Line ends alone are dropped. What
// waits in a TLS socket may be no reply at all, so only decrypted bytes count.
bool stray_reply_waiting(Session& s) {
  if (ControlInputPending(s)) return true;
  if (s.control_tls != nullptr) return false;
  char peek[64];
  for (;;) {
    const ssize_t got = recv(s.control_socket, peek, sizeof peek, MSG_PEEK | MSG_DONTWAIT);
    if (got <= 0) return got == 0;
    const std::size_t ends = std::strspn(std::string(peek, static_cast<std::size_t>(got)).c_str(), "\r\n");
    if (ends < static_cast<std::size_t>(got)) return true;
    if (recv(s.control_socket, peek, ends, MSG_DONTWAIT) <= 0) return false;
  }
}

// Reads and logs the replies that arrived before a command was sent, so
// that the command gets its own reply and not an earlier one. False when
// the connection is closed afterwards.
bool drop_stray_replies(Session& s) {
  for (int dropped = 0; stray_reply_waiting(s); dropped++) {
    if (dropped == STRAY_REPLIES_MAX) {
      CloseControlConnection(s);
      return false;
    }
    ReadControlConnection(s, nullptr, nullptr);
    if (!s.connected) return false;
    cc_log(s, "%s", msg(M_RESP_UNEXPECTED_REPLY));
  }
  return true;
}

// The reply read cannot answer the command sent: the replies are out of
// step, and reading on would give every later command an earlier one's reply.
FtpResult out_of_step(Session& s, const char* command) {
  const std::string verb(command_verb(command));
  cc_log(s, msg(M_RESP_OUT_OF_STEP), verb.c_str());
  CloseControlConnection(s);
  return FTP_LOST;
}

// Before another try at a refused reconnection: a wait doubling from one
// second up to RECONNECT_DELAY_MAX (and never above `login-retry`) that
// any key ends early and Esc ends for good. Without `login-retry`, and
// after RECONNECT_TRIES_UNATTENDED tries when nobody watches, it gives up.
FtpResult wait_before_reconnect(Session& s, int tries) {
  const int delay = std::min({1 << std::min(tries - 1, 5), RECONNECT_DELAY_MAX, thread_settings().login_retry});
  const bool nobody_watches = !s.observer->user_present();
  if (delay <= 0 || (nobody_watches && tries >= RECONNECT_TRIES_UNATTENDED)) return FTP_FAILED;
  cc_log(s, "%s", count_text(M_RESP_RECONNECT_WAIT, M_RESP_RECONNECT_WAIT1, delay).c_str());
  s.observer->control_log_changed();
  if (s.observer->wait_for_key(delay * 1000) == STOP_HALT) {
    cc_log(s, "%s", msg(M_RESP_RECONNECT_ABORTED));
    return FTP_ABORTED;
  }
  return FTP_OK;
}

// The connection went, or the server says it is closing it for idleness:
// the command is worth repeating on a new connection.
bool is_dropped(FtpResult read, int cls, const std::string& last) {
  if (read == FTP_LOST || (read == FTP_OK && cls == 0)) return true;
  return read == FTP_OK && cls == 4 && find_nocase(last, "timeout") != std::string::npos &&
         find_nocase(last, "clos") != std::string::npos;
}
}  // namespace

bool sendable_command(const std::string& command) {
  return sendable(command.c_str(), static_cast<int>(std::min<std::size_t>(command.size(), COMMAND_BUFFER)));
}

namespace {

// One command (none: a reply owed to an earlier one) and its reply, the
// command repeated on a new connection when the old one was lost.
FtpResult exchange(Session& s, const char* command, int* code, std::string* reply) {
  int cls = 0;
  std::string last;
  s.reply_abandoned = false;
  for (int attempt = 0;; attempt++) {
    debug_log("at again: label\n");
    if (command) {
      const FtpResult result = WriteControlConnection(s, command);
      if (result != FTP_OK) return result;
    }
    const FtpResult read = ReadControlConnection(s, &cls, &last);
    debug_log("ReadControlConnection() returned %s, class %d\n", ftp_result_name(read), cls);
    if (command && s.connected && !reply_fits(command, last)) {
      out_of_step(s, command);
      cls = 0;
      break;
    }
    if (s.reply_abandoned || !is_dropped(read, cls, last)) break;
    CloseControlConnection(s);
    // A transfer command needs the data connection prepared on the lost
    // connection: its caller prepares a new one instead.
    if (!command || s.login_in_progress || attempt + 1 >= MAX_REPEATS || is_data_command(command_verb(command)))
      break;
  }
  if (command) note_server_dir(s, command, cls);
  if (code) *code = cls;
  if (reply) *reply = last;
  s.reply_line = last;
  if (s.reply_abandoned) return FTP_ABORTED;
  return s.connected ? FTP_OK : FTP_FAILED;
}

}  // namespace

FtpResult SendToServer(Session& s, int* code, std::string* reply, const char* format, ...) {
  debug_log("SendToServer() entered\n");
  s.reply_line.clear();
  char command[COMMAND_BUFFER];
  if (format) {
    va_list ap;
    va_start(ap, format);
    const int length = std::vsnprintf(command, COMMAND_BUFFER - 2, format, ap);
    va_end(ap);
    if (!sendable(command, length)) {
      debug_log("SendToServer(): command with CR, LF or NUL, or too long: not sent\n");
      cc_log(s, "%s", msg(M_RESP_COMMAND_NOT_SENT));
      return FTP_FAILED;
    }
    std::strcat(command, "\r\n");
  }
  s.observer->exchange_started();
  const FtpResult result = exchange(s, format ? command : nullptr, code, reply);
  s.observer->exchange_ended();
  return result;
}

const std::string& last_reply(const Session& s) { return s.reply_line; }
const std::vector<std::string>& last_reply_lines(const Session& s) { return s.reply_lines; }

FtpResult WriteControlConnection(Session& s, const char* line) {
  if (!s.set_up) engine_fatal(s, "internal error. site isn't set up in WCC");
  // A keepalive NOOP's reply must not be taken for this command's.
  settle_keepalive(s, std::strncmp(line, "QUIT", 4) == 0);
  const size_t length = std::strlen(line);
  for (int attempt = 0;; attempt++) {
    if (!s.connected) {
      if (s.login_in_progress) return FTP_ABORTED;
      if (std::strncmp(line, "QUIT", 4) == 0) return FTP_FAILED;
      if (attempt >= MAX_REPEATS) return FTP_FAILED;
      const FtpResult result = RestoreControlConnection(s);
      if (result != FTP_OK) return result;
    }
    if (!drop_stray_replies(s)) {
      if (s.reply_abandoned) return FTP_ABORTED;
      continue;
    }
    debug_log("CC: sending [%s]\n", strncasecmp(line, "PASS ", 5) == 0 ? "PASS *" : line);
    Conn control = control_conn(s);
    ssize_t sent = conn_send(control, line, length, false);
    debug_log("send() returned %d\n", static_cast<int>(sent));
    if (sent != -1) break;
    debug_log("CC is closed!\n");
    s.server_closes++;
    CloseControlConnection(s);
  }
  // Commands written together are logged one a line.
  for (const char* at = line; *at != '\0'; at += std::strspn(at, "\r\n")) {
    const std::size_t length = std::strcspn(at, "\r\n");
    cc_log(s, "(-)%s", std::string(at, length).c_str());
    at += length;
  }
  s.observer->control_log_changed();
  return FTP_OK;
}

FtpResult ReadControlConnection(Session& s, int* cls, std::string* reply) {
  if (!s.set_up) engine_fatal(s, "site isn't set up in RCC");
  if (cls) *cls = 0;
  if (!s.connected) return s.login_in_progress ? FTP_ABORTED : FTP_LOST;
  const double deadline = deadline_after(network_timeout_seconds());
  ReplyReader reader;
  s.reply_lines.clear();
  for (std::size_t taken = 1;; taken++) {
    char byte;
    const int got = taken > REPLY_BYTES_MAX ? REPLY_TOO_LONG : next_control_byte(s, &byte, deadline);
    if (got != DW_OK) return reply_broken(s, got);
    if (!reader.feed(byte)) continue;
    cc_log(s, "%s", reader.line().c_str());
    debug_log("CC: received [%s]\n", reader.line().c_str());
    keep_reply_line(s, reader.line());
    if (!reader.continuing()) break;
  }
  if (reply) *reply = reader.line();
  s.observer->control_log_changed();
  if (cls) *cls = reply_class(reader.line());
  return FTP_OK;
}

void CloseControlConnection(Session& s) {
  debug_log("closing cc\n");
  Conn control = control_conn(s);
  conn_close(control);
  s.control_socket = -1;
  s.control_tls = nullptr;
  s.protect_data = 0;
  tls_forget_tickets(s);
  s.tls_version.clear();
  s.transfer_type = TYPE_UNKNOWN;
  s.control_input = ControlInput{};
  if (s.connected) s.restore_dir = s.server_dir;
  forget_server_dir(s);
  if (s.connected) cc_log(s, "%s", msg(M_RESP_CLOSING));
  s.connected = 0;
  report_process_status(s, "%s", msg(M_NOT_CONNECTED));
}

// The line end after the last reply read is not the start of another.
bool ControlInputPending(Session& s) {
  const ControlInput& input = s.control_input;
  if (s.control_tls != nullptr && conn_buffered(control_conn(s))) return true;
  return input.at < input.bytes.size() &&
         input.bytes.find_first_not_of("\r\n", input.at) != std::string::npos;
}

FtpResult RestoreControlConnection(Session& s) {
  FtpResult result;
  for (int tries = 1; (result = OpenControlConnection(s)) == FTP_CONNECT_FAILED; tries++) {
    result = wait_before_reconnect(s, tries);
    if (result != FTP_OK) return result;
  }
  if (result != FTP_OK) return result;
  const std::string dir = !s.restore_dir.empty() ? s.restore_dir
                          : s.cache.entered()    ? std::string(s.cache.current().path)
                                                    : std::string();
  s.restore_dir.clear();
  if (!dir.empty()) {
    result = SendToServer(s, nullptr, nullptr, "CWD %s", dir.c_str());
    if (result != FTP_OK) return result;
  }
  s.observer->connection_restored();
  return FTP_OK;
}
