// TLS in the login dialogue. Every failure here leaves one line in the
// control-connection view and closes the connection before any password.
#include "ftp/tls_login.h"

#include <poll.h>
#include <sys/socket.h>

#include <string>

#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/cert_check.h"
#include "ftp/exchange.h"
#include "ftp/session.h"
#include "ftp/tls.h"

namespace {

FtpResult fail(Session& s) {
  CloseControlConnection(s);
  return FTP_FAILED;
}

// Replies are read up to the CR of their last line; the LF after it must not
// reach the handshake as the start of a TLS record.
constexpr int LINE_END_WAIT_MS = 100;

void drop_line_end(int fd) {
  char byte = 0;
  pollfd wait{fd, POLLIN, 0};
  if (recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 1 && poll(&wait, 1, LINE_END_WAIT_MS) != 1) return;
  if (recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1 && byte == '\n') recv(fd, &byte, 1, 0);
}

// Handshake and certificate on the control connection.
FtpResult secure_control(Session& s) {
  if (s.tls_mode != TLS_IMPLICIT) drop_line_end(s.control_socket);
  std::string reason;
  ssl_st* tls = nullptr;
  if (tls_handshake(s, s.control_socket, s.host, nullptr, network_timeout_seconds(), &tls, &reason) !=
      TLS_STARTED) {
    cc_log(s, msg(M_RESP_TLS_HANDSHAKE_FAILED), reason.c_str());
    return fail(s);
  }
  s.control_tls = tls;
  if (!accept_certificate(s, tls)) return fail(s);
  s.tls_version.set(tls_version(tls));
  cc_log(s, msg(M_RESP_TLS_STARTED), s.tls_version.get());
  return FTP_OK;
}

}  // namespace

FtpResult start_implicit_tls(Session& s) { return s.tls_mode == TLS_IMPLICIT ? secure_control(s) : FTP_OK; }

FtpResult request_tls(Session& s) {
  if (s.tls_mode != TLS_AUTO && s.tls_mode != TLS_REQUIRED) return FTP_OK;
  int cls = 0;
  FtpResult result = SendToServer(s, &cls, nullptr, "AUTH TLS");
  if (result != FTP_OK) return result;
  if (cls == 2) return secure_control(s);
  if (s.tls_mode == TLS_REQUIRED) {
    cc_log(s, "%s", msg(M_RESP_TLS_REFUSED));
    return fail(s);
  }
  cc_log(s, "%s", msg(M_RESP_TLS_REFUSED_CLEAR));
  return FTP_OK;
}

FtpResult protect_data_connections(Session& s) {
  if (!s.control_tls) return FTP_OK;
  int cls = 0;
  FtpResult result = SendToServer(s, &cls, nullptr, "PBSZ 0");
  if (result == FTP_OK && cls == 2) result = SendToServer(s, &cls, nullptr, "PROT P");
  if (result != FTP_OK) return result;
  if (cls == 2) {
    s.protect_data = 1;
    return FTP_OK;
  }
  cc_log(s, "%s", msg(M_RESP_TLS_PROT_REFUSED));
  // Files in clear on an encrypted session only when the user allowed clear.
  return s.tls_mode == TLS_AUTO ? FTP_OK : fail(s);
}
