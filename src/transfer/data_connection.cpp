// Data connection set-up. Every wait here is bounded by `network-timeout`
// and Esc, so a server that never answers cannot hold the program.
#include "transfer/data_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "config/messages.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/site.h"
#include "term/key_codes.h"
#include "transfer/transfer2.h"
#include "ui/debug_log.h"

namespace {

// Long enough to keep the processor idle, short enough that Esc feels instant.
constexpr double SLICE = 0.2;
// Room for the PASV reply text; longer replies are cut.
constexpr size_t PASV_REPLY_MAX = 63;

double monotonic_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads one number no larger than 255; longer digit runs stop at once.
bool read_byte(const std::string& text, size_t* at, unsigned* value) {
  unsigned v = 0;
  const size_t start = *at;
  while (*at < text.size() && is_digit(text[*at])) {
    v = v * 10 + static_cast<unsigned>(text[*at] - '0');
    if (v > 255) return false;
    ++*at;
  }
  if (*at == start) return false;
  *value = v;
  return true;
}

sockaddr_in make_address(in_addr address, unsigned port) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr = address;
  target.sin_port = htons(static_cast<uint16_t>(port));
  return target;
}

double deadline_after(int timeout) { return monotonic_seconds() + (timeout > 0 ? timeout : 1); }

// Waits in short slices until fd is ready, the deadline passes or Esc arrives.
int wait_until(int fd, bool for_write, double deadline) {
  for (;;) {
    if (escape_pressed()) return DW_ESCAPE;
    const double left = deadline - monotonic_seconds();
    if (left <= 0) return DW_TIMED_OUT;
    int ready = wait_socket(fd, for_write, left < SLICE ? left : SLICE);
    if (ready < 0) return DW_FAILED;
    if (ready > 0) return DW_OK;
  }
}

}  // namespace

bool escape_pressed() { return poll_key() == KC_ESC; }

int parse_pasv_reply(const std::string& reply, unsigned char address[4], unsigned* port) {
  size_t at = 4;
  while (at < reply.size() && !is_digit(reply[at])) ++at;
  if (at >= reply.size()) return FTP_FAILED;
  unsigned n[6];
  for (int i = 0; i < 6; ++i) {
    if (!read_byte(reply, &at, &n[i])) return FTP_FAILED;
    if (i == 5) break;
    // Exactly one separator, then the next number at once.
    if (at + 1 >= reply.size() || !is_digit(reply[at + 1])) return FTP_FAILED;
    ++at;
  }
  for (int i = 0; i < 4; ++i) address[i] = static_cast<unsigned char>(n[i]);
  *port = n[4] * 256 + n[5];
  return *port == 0 ? FTP_FAILED : FTP_OK;
}

int get_pasv_address(in_addr* address, unsigned* port) {
  int code = 0;
  std::string reply;
  int result = SendToServer(&code, &reply, "PASV");
  if (result != FTP_OK) return result;
  if (code != 2) return FTP_FAILED;
  if (reply.size() > PASV_REPLY_MAX) reply.resize(PASV_REPLY_MAX);
  unsigned char bytes[4];
  result = parse_pasv_reply(reply, bytes, port);
  if (result == FTP_OK) std::memcpy(&address->s_addr, bytes, sizeof bytes);
  return result;
}

in_addr control_peer_address() {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  if (site.control_socket >= 0 &&
      getpeername(site.control_socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
      peer.sin_family == AF_INET)
    return peer.sin_addr;
  return site.remote_address;
}

int wait_socket(int fd, bool for_write, double seconds) {
  if (fd < 0 || fd >= FD_SETSIZE) return -1;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  if (seconds < 0) seconds = 0;
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(seconds);
  limit.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
  int ready;
  do {
    ready = select(fd + 1, for_write ? nullptr : &set, for_write ? &set : nullptr, nullptr, &limit);
  } while (ready < 0 && errno == EINTR);
  return ready;
}

int connect_bounded(int sock, in_addr address, unsigned port, int timeout) {
  const int flags = fcntl(sock, F_GETFL);
  if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) return DW_FAILED;
  sockaddr_in target = make_address(address, port);
  int outcome = DW_OK;
  if (connect(sock, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    if (errno != EINPROGRESS) {
      outcome = DW_FAILED;
    } else {
      outcome = wait_until(sock, true, deadline_after(timeout));
      int error = 0;
      socklen_t length = sizeof error;
      if (outcome == DW_OK &&
          (getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0))
        outcome = DW_FAILED;
    }
  }
  fcntl(sock, F_SETFL, flags);
  debug_log("data connect to port %u gives %d\n", port, outcome);
  return outcome;
}

int open_listener(int sock, unsigned* port) {
  sockaddr_in local = make_address(in_addr{htonl(INADDR_ANY)}, 0);
  if (bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    cc_log("%s", msg(M_RESP_BIND_FAILED));
    return FTP_FAILED;
  }
  socklen_t length = sizeof local;
  int got = getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length);
  debug_log("getsockname() returned %d\n", got);
  if (got != 0) {
    cc_log("%s", msg(M_RESP_GETSOCKNAME_FAILED));
    return FTP_FAILED;
  }
  if (listen(sock, 0) != 0) {
    cc_log("%s", msg(M_RESP_LISTEN_FAILED));
    return FTP_FAILED;
  }
  *port = ntohs(local.sin_port);
  return FTP_OK;
}

int accept_from(int listen_sock, in_addr peer, int timeout, int* data_sock) {
  const double deadline = deadline_after(timeout);
  for (;;) {
    int outcome = wait_until(listen_sock, false, deadline);
    if (outcome != DW_OK) return outcome;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    int sock = accept(listen_sock, reinterpret_cast<sockaddr*>(&from), &length);
    if (sock < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return DW_FAILED;
    }
    if (from.sin_family == AF_INET && from.sin_addr.s_addr == peer.s_addr) {
      *data_sock = sock;
      return DW_OK;
    }
    // Someone other than the server: never let them feed or read our file.
    debug_log("data connection from %s refused\n", inet_ntoa(from.sin_addr));
    close(sock);
  }
}
