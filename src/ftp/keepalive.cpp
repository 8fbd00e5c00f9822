// The keepalive NOOP: an exchange that no command of the user's asked for,
// so that it never reconnects and never shows in the control-connection log.
#include "ftp/keepalive.h"

#include <cstring>
#include <string>

#include "config/debug_log.h"
#include "ftp/conn.h"
#include "ftp/exchange.h"

namespace {

FtpResult noop_exchange(Session& s) {
  constexpr char kNoop[] = "NOOP\r\n";
  Conn control{s.control_socket, s.control_tls};
  debug_log("CC: sending [NOOP] to keep the connection\n");
  if (conn_send(control, kNoop, std::strlen(kNoop), false) < 0) return FTP_FAILED;
  // A reply the server sent on its own while idle ("421 Timeout") is read
  // here as the answer, and rightly counts as a failure.
  int cls = 0;
  const FtpResult read = ReadControlConnection(s, &cls, nullptr);
  return read == FTP_OK && cls == 2 ? FTP_OK : FTP_FAILED;
}

}  // namespace

FtpResult send_keepalive(Session& s) {
  if (!s.connected || s.login_in_progress || s.control_socket < 0) return FTP_OK;
  s.quiet = true;
  const FtpResult result = noop_exchange(s);
  if (result != FTP_OK && s.connected) CloseControlConnection(s);
  s.quiet = false;
  if (result != FTP_OK) debug_log("keepalive failed: connection closed\n");
  return result;
}
