// Reading and writing a connection with or without TLS.
#include "ftp/conn.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "config/debug_log.h"
#include "ftp/site_address.h"

namespace {

int clamp_length(std::size_t length) { return length > INT_MAX ? INT_MAX : static_cast<int>(length); }

// Turns a failed TLS call into the result a socket call would have given.
ssize_t tls_failure(Conn& conn, int got) {
  const int error = SSL_get_error(conn.tls, got);
  const unsigned long detail = ERR_peek_error();
  ERR_clear_error();
  const bool closed = (error == SSL_ERROR_SYSCALL && errno == 0) ||
                      (error == SSL_ERROR_SSL && ERR_GET_REASON(detail) == SSL_R_UNEXPECTED_EOF_WHILE_READING);
  if (closed) {
    conn.unclean_end = true;
    return 0;
  }
  switch (error) {
    case SSL_ERROR_ZERO_RETURN:
      return 0;
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      errno = EAGAIN;
      return -1;
    default:
      debug_log("TLS read/write failed: %d\n", error);
      if (errno == 0 || errno == EAGAIN) errno = ECONNRESET;
      return -1;
  }
}

// After an upload the close_notify tells the server the file is whole, so it
// may wait briefly for room in the send buffer; the server's own
// close_notify is never waited for.
constexpr int CLOSE_NOTIFY_WAIT_MS = 5000;

void send_close_notify(Conn& conn) {
  if (SSL_get_shutdown(conn.tls) & SSL_SENT_SHUTDOWN) return;
  const int flags = fcntl(conn.fd, F_GETFL);
  if (flags >= 0) fcntl(conn.fd, F_SETFL, flags | O_NONBLOCK);
  for (int waited = 0; SSL_shutdown(conn.tls) < 0 && waited < CLOSE_NOTIFY_WAIT_MS; waited += 100) {
    if (SSL_get_error(conn.tls, -1) != SSL_ERROR_WANT_WRITE) break;
    pollfd room{conn.fd, POLLOUT, 0};
    poll(&room, 1, 100);
  }
}

// Reads and drops whatever comes until the peer closes, the connection
// fails, timeout seconds pass or the user presses Esc.
void drain_until_closed(Session& s, int fd, int timeout) {
  const double deadline = deadline_after(timeout);
  char dropped[4096];
  while (wait_until(s, fd, false, deadline) == DW_OK) {
    const ssize_t got = recv(fd, dropped, sizeof dropped, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return;
  }
}

}  // namespace

ssize_t conn_read(Conn& conn, void* buffer, std::size_t length) {
  if (!conn.tls) return read(conn.fd, buffer, length);
  errno = 0;
  const int got = SSL_read(conn.tls, buffer, clamp_length(length));
  return got > 0 ? got : tls_failure(conn, got);
}

ssize_t conn_send(Conn& conn, const void* buffer, std::size_t length, bool nowait) {
  if (!conn.tls) return send(conn.fd, buffer, length, MSG_NOSIGNAL | (nowait ? MSG_DONTWAIT : 0));
  errno = 0;
  const int put = SSL_write(conn.tls, buffer, clamp_length(length));
  return put > 0 ? put : tls_failure(conn, put);
}

void conn_end_sending(Session& s, Conn& conn, int timeout) {
  if (!conn.tls) return;  // a plain close sends nothing the server could lose
  send_close_notify(conn);
  shutdown(conn.fd, SHUT_WR);
  drain_until_closed(s, conn.fd, timeout);
}

bool conn_buffered(const Conn& conn) { return conn.tls && SSL_pending(conn.tls) > 0; }

void conn_close(Conn& conn) {
  if (conn.tls) {
    send_close_notify(conn);
    SSL_free(conn.tls);
    ERR_clear_error();
    conn.tls = nullptr;
  }
  if (conn.fd >= 0) close(conn.fd);
  conn.fd = -1;
}
