// The transfer command sent during the passive connect. The server
// cannot refuse less because of it: it sees the same command on the same
// connection, only sooner.
#include "transfer/early_command.h"

#include <poll.h>

#include <cstring>
#include <string>

#include "config/debug_log.h"
#include "config/messages.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/server_dir.h"
#include "ftp/session.h"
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
DataResult read_reply(Session& s, const std::string& line, int* code) {
  std::string reply;
  const FtpResult result = SendToServer(s, code, &reply, nullptr);
  if (result == FTP_ABORTED) return result;
  if (!s.connected) return DATA_RETRY;
  if (!reply_fits(line.c_str(), reply)) {
    const std::string verb(command_verb(line.c_str()));
    cc_log(s, msg(M_RESP_OUT_OF_STEP), verb.c_str());
    CloseControlConnection(s);
    return DATA_RETRY;
  }
  note_server_dir(s, line.c_str(), *code);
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

}  // namespace

bool early_command_possible(const Session& s) {
  return s.passive && !(s.protect_data && s.control_tls != nullptr);
}

DataResult command_while_connecting(Session& s, int sock, const char* command) {
  const double deadline = deadline_after(transfer_timeout());
  // A connect refused at once: the command is not worth sending.
  if (connect_failed_already(sock)) return finish_passive(s, sock, deadline);
  if (std::strlen(command) >= COMMAND_BUFFER - 2 || std::strpbrk(command, "\r\n") != nullptr) {
    cc_log(s, "%s", msg(M_RESP_COMMAND_NOT_SENT));
    return FTP_FAILED;
  }
  const std::string line = std::string(command) + "\r\n";
  const unsigned connection = s.connections;
  const FtpResult written = WriteControlConnection(s, line.c_str());
  if (written != FTP_OK) return written;
  if (s.connections != connection) {
    // Sent on a new login, which knows nothing of our data connection.
    CloseControlConnection(s);
    return DATA_RETRY;
  }
  const int first = connect_or_reply(s, sock, deadline);
  debug_log("during the connect: %d first\n", first);
  if (first != REPLY_CAME) {
    const DataResult connected = first == DW_OK ? finish_passive(s, sock, deadline) : connect_outcome(s, first);
    if (connected != FTP_OK) return connect_lost(s, line, connected);
  }
  int code = 0;
  const DataResult reply = read_reply(s, line, &code);
  if (reply != FTP_OK) return reply;
  if (code != 1) return FTP_REFUSED;
  if (first == DW_OK) return FTP_OK;
  const DataResult connected = finish_passive(s, sock, deadline);
  if (connected != FTP_OK) return connect_lost(s, line, connected);
  return FTP_OK;
}
