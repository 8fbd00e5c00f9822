// The transfer command sent during the passive connect, or together with
// the passive command itself. The server cannot refuse less because of it:
// it sees the same commands on the same connection in the same order, only
// sooner.
#include "transfer/early_command.h"

#include <poll.h>

#include <cstring>
#include <string>

#include "config/debug_log.h"
#include "config/messages.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/session.h"
#include "ftp/together.h"
#include "transfer/data_connection.h"
#include "transfer/transfer2.h"
#include "util/clock.h"

namespace {

constexpr int SLICE_MS = 100;  // between looks at the keyboard for Esc

// How the wait for the connect or the reply ended: a DW_ value of the
// connect, or REPLY_CAME.
constexpr int REPLY_CAME = -1;

// Waits until the connect on sock ends or a reply arrives on the control
// connection, whichever is first.
int connect_or_reply(Session& s, int sock, double deadline) {
  for (;;) {
    if (ControlInputPending(s)) return REPLY_CAME;
    if (escape_pressed(s)) return DW_ESCAPE;
    const double left = deadline - monotonic_seconds();
    if (left <= 0) return DW_TIMED_OUT;
    pollfd fds[2] = {{sock, POLLOUT, 0}, {s.control_socket, POLLIN, 0}};
    const int slice = left * 1000 < SLICE_MS ? static_cast<int>(left * 1000) + 1 : SLICE_MS;
    if (poll(fds, 2, slice) < 0) continue;  // EINTR: look again
    // A line end left over from the last reply is no reply.
    if (fds[1].revents != 0 && reply_waiting(s.control_socket, 0) != 0) return REPLY_CAME;
    if (fds[0].revents != 0) return DW_OK;
  }
}

// The reply to line, read after it was written; DATA_RETRY when the
// connection went or the reply belongs to another command.
DataResult read_reply(Session& s, const std::string& line, int* code, bool sent_together = false) {
  const FtpResult result = ReadReplyTo(s, line, code, sent_together);
  if (result == FTP_LOST) return DATA_RETRY;
  return result;
}

// The connect failed after the command went out: the server still owes its
// reply to it (and a final one after agreeing). A refusal is reported as one.
DataResult connect_lost(Session& s, const std::string& line, DataResult connected) {
  int code = 0;
  if (reply_waiting(s.control_socket, 0) > 0 || ControlInputPending(s)) {
    const DataResult reply = read_reply(s, line, &code);
    if (reply != FTP_OK) return connected;
    if (code == 5) return FTP_REFUSED;
    if (code != 1) return connected;
  }
  settle_control_connection(s);
  return connected;
}

// After the transfer command (line) went out, alone or with others:
// whichever comes first, the connect on sock or the command's reply, then
// the other.
DataResult await_agreement(Session& s, int sock, const std::string& line, double deadline, bool sent_together) {
  const int first = connect_or_reply(s, sock, deadline);
  debug_log("during the connect: %d first\n", first);
  if (first != REPLY_CAME) {
    const DataResult connected = first == DW_OK ? finish_passive(s, sock, deadline) : connect_outcome(s, first);
    if (connected != FTP_OK) return connect_lost(s, line, connected);
  }
  int code = 0;
  const DataResult reply = read_reply(s, line, &code, sent_together);
  if (reply != FTP_OK) return reply;
  if (code != 1) return FTP_REFUSED;
  if (first == DW_OK) return FTP_OK;
  const DataResult connected = finish_passive(s, sock, deadline);
  if (connected != FTP_OK) return connect_lost(s, line, connected);
  return FTP_OK;
}

// The command as a line to send; nothing for no command.
std::string with_line_end(const std::string& command) { return command.empty() ? command : command + "\r\n"; }

// Whether command fits on one line; a command that does not is logged.
bool sendable_line(Session& s, const std::string& command) {
  if (sendable_command(command)) return true;
  cc_log(s, "%s", msg(M_RESP_COMMAND_NOT_SENT));
  return false;
}

// Writes text, one command line or several. DATA_RETRY when a new login
// came on the way: it knows nothing of the data connection being made.
DataResult write_lines(Session& s, const std::string& text) {
  const unsigned connection = s.connections;
  const FtpResult written = WriteControlConnection(s, text.c_str());
  if (written != FTP_OK) return written;
  if (s.connections != connection) {
    CloseControlConnection(s);
    return DATA_RETRY;
  }
  return FTP_OK;
}

}  // namespace

bool early_command_possible(const Session& s) {
  return s.passive && !(s.protect_data && s.control_tls != nullptr);
}

DataResult command_while_connecting(Session& s, int sock, const char* command) {
  const double deadline = deadline_after(transfer_timeout());
  // A connect refused at once: the command is not worth sending.
  if (connect_failed_already(sock)) return finish_passive(s, sock, deadline);
  if (!sendable_line(s, command)) return FTP_FAILED;
  const std::string line = std::string(command) + "\r\n";
  const DataResult written = write_lines(s, line);
  if (written != FTP_OK) return written;
  return await_agreement(s, sock, line, deadline, false);
}

bool pipelining_possible(const Session& s) {
  return early_command_possible(s) && s.connected && s.passive_proven == s.connections && !s.pipelining_refused;
}

DataResult pipelined_command(Session& s, int sock, const char* command, std::uint64_t rest_at, AskAhead* ahead,
                             std::uint64_t* offset) {
  *offset = 0;
  const double deadline = deadline_after(transfer_timeout());
  const std::string enter = ahead != nullptr && !ahead->dir.empty() && ahead->dir != s.server_dir
                                ? "CWD " + ahead->dir : std::string();
  const std::string ask = ahead != nullptr ? ahead->command : std::string();
  if (!sendable_line(s, command) || !sendable_line(s, enter) || !sendable_line(s, ask)) return FTP_FAILED;
  const std::string passive = std::string(passive_command(s)) + "\r\n";
  const std::string rest = rest_at > 0 ? "REST " + std::to_string(rest_at) + "\r\n" : std::string();
  const std::string line = std::string(command) + "\r\n";
  const DataResult written = write_lines(s, with_line_end(enter) + with_line_end(ask) + passive + rest + line);
  if (written != FTP_OK) return written;
  int code = 0;
  if (!enter.empty()) {
    const DataResult entered = read_reply(s, enter, &code, true);
    if (entered != FTP_OK) return entered;
    if (code != 2) {
      // What follows would act in the wrong directory: a new login drops it.
      CloseControlConnection(s);
      s.enter_alone = true;
      return FTP_REFUSED;
    }
  }
  if (!ask.empty()) {
    const DataResult asked = read_reply(s, ask, &code, true);
    if (asked != FTP_OK) return asked;
    ahead->cls = code;
    ahead->reply = last_reply(s);
  }
  const DataResult offered = read_reply(s, passive, &code, true);
  if (offered != FTP_OK) return offered;
  const DataResult started = code == 2 ? connect_to_offer(s, sock, last_reply(s)) : FTP_FAILED;
  if (started == FTP_FAILED) {
    // No port to go to: the commands behind it reached a server with no
    // connection for them. A new login starts clean.
    CloseControlConnection(s);
    return DATA_RETRY;
  }
  if (!rest.empty()) {
    const DataResult restarted = read_reply(s, rest, &code, true);
    if (restarted != FTP_OK) return restarted;
    if (code == 3)
      *offset = rest_at;
    else
      cc_log(s, "%s", msg(M_RESP_REGET_ISNT_SUPPORTED));
  }
  // A connect refused at once ends as one refused later does.
  if (started != FTP_OK) return connect_lost(s, line, started);
  return await_agreement(s, sock, line, deadline, true);
}
