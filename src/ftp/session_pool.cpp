#include "ftp/session_pool.h"

#include <openssl/ssl.h>

#include "ftp/exchange.h"
#include "ftp/login.h"
#include "ftp/server_dir.h"
#include "ftp/session.h"

void copy_login(Session& extra, const Session& browsing) {
  extra.host = browsing.host;
  extra.user = browsing.user;
  extra.password = browsing.password;
  extra.port = browsing.port;
  extra.firewall_user = browsing.firewall_user;
  extra.firewall_password = browsing.firewall_password;
  extra.passive = browsing.passive;
  extra.tls_mode = browsing.tls_mode;
  extra.accepted_fingerprint = browsing.accepted_fingerprint;
  extra.chosen_type = browsing.chosen_type;
  extra.unattended = browsing.unattended;
  extra.remote_addresses = browsing.remote_addresses;
  extra.remote_address = browsing.remote_address;
  teach(extra, learned_by(browsing));
  extra.set_up = 1;
}

// With the browsing session's own login known good, a connection the
// server took and then would not log in (421 at the greeting, 530 "too
// many", a reset) is the server's limit on connections.
ExtraOpen open_extra_session(Session& extra, const char* dir) {
  if (OpenControlConnection(extra) != FTP_OK) {
    CloseControlConnection(extra);
    return extra.connections > 0 ? EXTRA_LIMIT : EXTRA_FAILED;
  }
  int code = 0;
  if (ChangeServerDir(extra, &code, dir) == FTP_OK && code == 2) return EXTRA_OPEN;
  close_extra_session(extra);
  return EXTRA_FAILED;
}

void close_extra_session(Session& extra) {
  if (extra.connected) SendToServer(extra, nullptr, nullptr, "QUIT");
  drop_extra_session(extra);
}

void drop_extra_session(Session& extra) {
  CloseControlConnection(extra);
  // The browsing session keeps its context for the run; an extra one's
  // goes with it.
  if (extra.tls_context != nullptr) SSL_CTX_free(extra.tls_context);
  extra.tls_context = nullptr;
}
