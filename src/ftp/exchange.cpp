// The command and reply exchange on the control connection.
#include "ftp/exchange.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "ftp/conn.h"
#include "ftp/login.h"
#include "ftp/server_dir.h"
#include "ftp/site.h"
#include "ftp/tls.h"
#include "panels/refresh.h"
#include "term/layers.h"
#include "ui/debug_log.h"
#include "ui/dialog.h"

namespace {
std::string last_reply_line;

// A server that drops the connection at every command would otherwise be
// logged in to again for ever; after this many repeats the command fails.
constexpr int MAX_REPEATS = 5;

// A server that stops answering would otherwise hold the program for ever:
// a reply byte that takes longer than `network-timeout` counts as a lost
// connection. Without a positive setting the wait has no end.
bool reply_byte_arrives(int sock) {
  const int timeout = settings.network_timeout > 0 ? settings.network_timeout * 1000 : -1;
  pollfd waiting{sock, POLLIN, 0};
  int ready;
  while ((ready = poll(&waiting, 1, timeout)) < 0 && errno == EINTR) {
  }
  if (ready == 0) debug_log("no reply within %d seconds\n", settings.network_timeout);
  return ready != 0;
}

Conn control_conn() { return Conn{site.control_socket, site.control_tls}; }

// A command goes out whole and alone: a line break or NUL from a name would
// smuggle in a second command, and a command cut to fit names another file.
bool sendable(const char* command, int length) {
  return length >= 0 && length < COMMAND_BUFFER - 2 &&
         std::strlen(command) == static_cast<size_t>(length) && !std::strpbrk(command, "\r\n");
}

// The next byte of the control connection: what an earlier read took in,
// else one read of whatever has arrived. false when the connection is gone.
bool next_control_byte(char* byte) {
  ControlInput& input = site.control_input;
  if (input.at >= input.bytes.size()) {
    Conn control = control_conn();
    char buffer[4096];
    // Bytes TLS has already decrypted are there at once; otherwise wait on
    // the socket, bounded by `network-timeout`.
    const ssize_t got = conn_buffered(control) || reply_byte_arrives(site.control_socket)
                            ? conn_read(control, buffer, sizeof buffer)
                            : 0;
    debug_log("ReadControlConnection(): read returned %d\n", static_cast<int>(got));
    if (got <= 0) {
      if (control.unclean_end) cc_log("%s", msg(M_RESP_TLS_NO_SHUTDOWN));
      return false;
    }
    input.bytes.assign(buffer, static_cast<std::size_t>(got));
    input.at = 0;
  }
  *byte = input.bytes[input.at++];
  return true;
}

bool is_dropped(int cls, const std::string& last) {
  if (cls == 0 || cls == FTP_LOST) return true;
  return cls == 4 && find_nocase(last, "timeout") != std::string::npos &&
         find_nocase(last, "clos") != std::string::npos;
}
}  // namespace

int SendToServer(int* code, std::string* reply, const char* format, ...) {
  const int saved_mode = display_mode;
  debug_log("SendToServer() entered\n");
  last_reply_line.clear();
  char command[COMMAND_BUFFER];
  if (format) {
    va_list ap;
    va_start(ap, format);
    const int length = std::vsnprintf(command, COMMAND_BUFFER - 2, format, ap);
    va_end(ap);
    if (!sendable(command, length)) {
      debug_log("SendToServer(): command with CR, LF or NUL, or too long: not sent\n");
      cc_log("%s", msg(M_RESP_COMMAND_NOT_SENT));
      return FTP_FAILED;
    }
    std::strcat(command, "\r\n");
  }
  int cls = 0;
  std::string last;
  for (int attempt = 0;; attempt++) {
    debug_log("at again: label\n");
    if (settings.auto_switch_to_control && display_mode != DM_CONTROL) {
      display_mode = DM_CONTROL;
      draw_cc_view();
    }
    if (format) {
      int result = WriteControlConnection(command);
      if (result != 0) {
        display_mode = saved_mode;
        return result;
      }
    }
    cls = ReadControlConnection(&last);
    debug_log("ReadControlConnection() returned %d\n", cls);
    if (!is_dropped(cls, last)) break;
    CloseControlConnection();
    if (!format || login_in_progress || attempt + 1 >= MAX_REPEATS) break;
  }
  if (display_mode != saved_mode) {
    display_mode = saved_mode;
    refresh_display(REDRAW_ALL);
  }
  if (format) note_server_dir(command, cls);
  if (code) *code = cls;
  if (reply) *reply = last;
  last_reply_line = last;
  return site.connected ? FTP_OK : FTP_FAILED;
}

const std::string& last_reply() { return last_reply_line; }

int WriteControlConnection(const char* line) {
  if (!site.set_up) fatal_error("internal error. site isn't set up in WCC");
  const size_t length = std::strlen(line);
  for (;;) {
    if (!site.connected) {
      if (login_in_progress) return FTP_ABORTED;
      if (std::strncmp(line, "QUIT", 4) == 0) return FTP_FAILED;
      int result = RestoreControlConnection();
      if (result != 0) return result;
    }
    if (strncasecmp(line, "PASS ", 5) == 0)
      debug_log("CC: sending [PASS *]\n");
    else
      debug_log("CC: sending [%s]\n", line);
    Conn control = control_conn();
    ssize_t sent = conn_send(control, line, length, false);
    debug_log("send() returned %d\n", static_cast<int>(sent));
    if (sent != -1) break;
    debug_log("CC is closed!\n");
    CloseControlConnection();
  }
  std::string shown(line, std::strcspn(line, "\r"));
  cc_log("(-)%s", shown.c_str());
  if (display_mode == DM_CONTROL) draw_cc_view();
  return FTP_OK;
}

int ReadControlConnection(std::string* reply) {
  if (!site.set_up) fatal_error("site isn't set up in RCC");
  if (!site.connected) return login_in_progress ? FTP_ABORTED : FTP_LOST;
  ReplyReader reader;
  for (;;) {
    char byte;
    if (!next_control_byte(&byte)) {
      CloseControlConnection();
      set_process_status("%s", msg(M_NOT_CONNECTED));
      return FTP_LOST;
    }
    if (!reader.feed(byte)) continue;
    cc_log("%s", reader.line().c_str());
    debug_log("CC: received [%s]\n", reader.line().c_str());
    if (!reader.continuing()) break;
  }
  if (reply) *reply = reader.line();
  if (display_mode == DM_CONTROL) draw_cc_view();
  return reply_class(reader.line());
}

void CloseControlConnection() {
  debug_log("closing cc\n");
  Conn control = control_conn();
  conn_close(control);
  site.control_socket = -1;
  site.control_tls = nullptr;
  site.protect_data = 0;
  tls_forget_tickets();
  site.tls_version.clear();
  site.transfer_type = TYPE_UNKNOWN;
  site.control_input = ControlInput{};
  forget_server_dir();
  if (site.connected) cc_log("%s", msg(M_RESP_CLOSING));
  site.connected = 0;
  set_process_status("%s", msg(M_NOT_CONNECTED));
}

// The line end after the last reply read is not the start of another.
bool ControlInputPending() {
  const ControlInput& input = site.control_input;
  if (site.control_tls != nullptr && conn_buffered(control_conn())) return true;
  return input.at < input.bytes.size() &&
         input.bytes.find_first_not_of("\r\n", input.at) != std::string::npos;
}

int RestoreControlConnection() {
  int result;
  while ((result = OpenControlConnection()) == FTP_CONNECT_FAILED) {
  }
  if (result != FTP_OK) return result;
  if (site.dir_count > 1) {
    result = SendToServer(nullptr, nullptr, "CWD %s", current_dir().path);
    if (result != FTP_OK) return result;
  }
  // The transfer screen the reconnection covered comes back with its figures.
  if (display_mode == DM_TRANSFER) redraw_layers();
  return FTP_OK;
}
