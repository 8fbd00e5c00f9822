// TLS on the data connections.
#include "transfer/data_tls.h"

#include <fcntl.h>

#include <string>

#include "config/debug_log.h"
#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/session.h"
#include "ftp/tls.h"

FtpResult start_data_tls(Session& s, Conn* data) {
  if (!s.protect_data || !s.control_tls) return FTP_OK;
  std::string reason;
  const int outcome = tls_handshake(s, data->fd, s.host, s.control_tls, network_timeout_seconds(),
                                    &data->tls, &reason);
  if (outcome != TLS_STARTED) {
    // Servers that demand the control connection's session refuse others here.
    cc_log(s, msg(M_RESP_TLS_DATA_FAILED), reason.c_str());
    return FTP_FAILED;
  }
  // The control connection's certificate was checked; a data connection
  // showing another one does not come from the same server.
  if (!tls_resumed(data->tls) && !tls_same_certificate(data->tls, s.control_tls)) {
    cc_log(s, "%s", msg(M_RESP_TLS_DATA_CERTIFICATE));
    return FTP_FAILED;
  }
  const int flags = fcntl(data->fd, F_GETFL);
  if (flags >= 0) fcntl(data->fd, F_SETFL, flags | O_NONBLOCK);
  debug_log("data connection in %s\n", tls_version(data->tls));
  return FTP_OK;
}
