// Data connection set-up. Every wait here is bounded by `network-timeout`
// and Esc, so a server that never answers cannot hold the program.
#include "transfer/data_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/debug_log.h"
#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/session.h"
#include "transfer/transfer2.h"

namespace {

// Room for the PASV reply text; longer replies are cut.
constexpr size_t PASV_REPLY_MAX = 63;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads one decimal number no larger than limit; longer digit runs stop at once.
bool read_number(const std::string& text, size_t* at, unsigned limit, unsigned* value) {
  // The limit is checked after every digit, so v cannot overflow. With limit 255, "256" fails when
  // v reaches 256. On failure *at may already be past some digits; callers then give up on the
  // reply.
  unsigned v = 0;
  const size_t start = *at;
  while (*at < text.size() && is_digit(text[*at])) {
    v = v * 10 + static_cast<unsigned>(text[*at] - '0');
    if (v > limit) return false;
    ++*at;
  }
  if (*at == start) return false;
  *value = v;
  return true;
}

// 500 and 502: the server does not know the command at all.
bool unknown_command(const std::string& reply) {
  // rfind with position 0 is a starts-with test.
  return reply.rfind("500", 0) == 0 || reply.rfind("502", 0) == 0;
}

// PASV; the reply goes to *reply for the caller to judge a refusal.
FtpResult pasv_exchange(Session& s, in_addr* address, unsigned* port, std::string* reply) {
  int code = 0;
  FtpResult result = SendToServer(s, &code, reply, "PASV");
  if (result != FTP_OK) return result;
  // Only a code of 2 counts as success; the reply is still in *reply so passive_port can test it
  // for 500 or 502.
  if (code != 2) return FTP_FAILED;
  // connect_to_offer cuts the reply the same way, so both paths parse the same text.
  if (reply->size() > PASV_REPLY_MAX) reply->resize(PASV_REPLY_MAX);
  unsigned char bytes[4];
  result = parse_pasv_reply(*reply, bytes, port);
  // The bytes arrive as h1..h4, which is network order, the order s_addr is stored in.
  if (result == FTP_OK) std::memcpy(&address->s_addr, bytes, sizeof bytes);
  return result;
}

FtpResult get_epsv_port(Session& s, unsigned* port) {
  int code = 0;
  std::string reply;
  const FtpResult result = SendToServer(s, &code, &reply, "EPSV");
  if (result != FTP_OK) return result;
  if (code != 2) return FTP_FAILED;
  return parse_epsv_reply(reply, port);
}

// The port the server listens on for this transfer.
FtpResult passive_port(Session& s, const sockaddr_storage& peer, unsigned* port, bool* extended) {
  *extended = true;
  // Once the extended command is chosen, *extended stays true, and passive_command later answers
  // EPSV.
  if (needs_extended_commands(peer)) return get_epsv_port(s, port);
  in_addr offered{};
  std::string reply;
  const FtpResult result = pasv_exchange(s, &offered, port, &reply);
  // The EPSV retry happens only for a 500 or 502 reply; any other refusal of PASV is returned as
  // it is, with *extended false.
  if (result == FTP_FAILED && unknown_command(reply)) return get_epsv_port(s, port);
  *extended = false;
  in_addr peer4{};
  // The offered address is only logged. start_connect always dials the control peer.
  if (result == FTP_OK && ipv4_address(peer, &peer4) && offered.s_addr != peer4.s_addr)
    debug_log("PASV offered %s; using the control peer\n", inet_ntoa(offered));
  return result;
}

// Starts a non-blocking connect of sock to port on the control peer.
DataResult start_connect(Session& s, int sock, unsigned port) {
  // The target is the control peer, never an address taken from the reply.
  sockaddr_storage target = control_peer_address(s);
  set_address_port(target, port);
  const int flags = fcntl(sock, F_GETFL);
  if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) return connect_outcome(s, DW_FAILED);
  // errno is read only when connect returned nonzero. EINPROGRESS and EINTR leave the connect
  // running, and its result is read later through SO_ERROR.
  const bool started = connect(sock, reinterpret_cast<const sockaddr*>(&target), address_length(target)) == 0 ||
                       errno == EINPROGRESS || errno == EINTR;
  debug_log("connect to %s port %u %s\n", address_text(target).c_str(), port, started ? "started" : "failed");
  // An immediate failure goes through connect_outcome, which logs it, clears passive_proven and
  // yields DATA_RETRY.
  return started ? DataResult(FTP_OK) : connect_outcome(s, DW_FAILED);
}

// Whether the connect started on sock ended in an error.
bool connect_error(int sock) {
  int error = 0;
  socklen_t length = sizeof error;
  // A failed getsockopt also counts as an error.
  return getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0;
}

}  // namespace

FtpResult parse_pasv_reply(const std::string& reply, unsigned char address[4], unsigned* port) {
  size_t at = 4;
  while (at < reply.size() && !is_digit(reply[at])) ++at;
  if (at >= reply.size()) return FTP_FAILED;
  unsigned n[6];
  for (int i = 0; i < 6; ++i) {
    if (!read_number(reply, &at, 255, &n[i])) return FTP_FAILED;
    if (i == 5) break;
    // Exactly one separator, then the next number at once.
    if (at + 1 >= reply.size() || !is_digit(reply[at + 1])) return FTP_FAILED;
    ++at;
  }
  for (int i = 0; i < 4; ++i) address[i] = static_cast<unsigned char>(n[i]);
  *port = n[4] * 256 + n[5];
  // The largest port is 255*256+255 = 65535; port 0 is refused.
  return *port == 0 ? FTP_FAILED : FTP_OK;
}

FtpResult parse_epsv_reply(const std::string& reply, unsigned* port) {
  const size_t open = reply.find('(', 3);
  // There must be room for three delimiters and at least one digit after the parenthesis.
  if (open == std::string::npos || open + 4 >= reply.size()) return FTP_FAILED;
  const char d = reply[open + 1];
  // The delimiter must be a printable, non-digit ASCII character, repeated exactly three times.
  // "229 Extended Passive Mode (|||6446|)" gives 6446.
  if (d < '!' || d > '~' || is_digit(d) || reply[open + 2] != d || reply[open + 3] != d)
    return FTP_FAILED;
  size_t at = open + 4;
  unsigned value = 0;
  if (!read_number(reply, &at, 65535, &value) || value == 0) return FTP_FAILED;
  // Only the closing delimiter is checked; the ')' after it is not.
  if (at >= reply.size() || reply[at] != d) return FTP_FAILED;
  *port = value;
  return FTP_OK;
}

std::string eprt_argument(const sockaddr_storage& address, unsigned port) {
  const char* family = address.ss_family == AF_INET6 ? "2" : "1";
  return std::string("|") + family + "|" + address_text(address) + "|" + std::to_string(port) + "|";
}

FtpResult get_pasv_address(Session& s, in_addr* address, unsigned* port) {
  std::string reply;
  return pasv_exchange(s, address, port, &reply);
}

sockaddr_storage control_peer_address(Session& s) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  // The live control socket's peer is preferred. If the socket is closed or its family is neither
  // IPv4 nor IPv6, the stored s.remote_address is used.
  if (s.control_socket >= 0 &&
      getpeername(s.control_socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
      (peer.ss_family == AF_INET || peer.ss_family == AF_INET6))
    return peer;
  return s.remote_address;
}

int data_socket(Session& s) {
  // The data socket matches the family of the peer it will connect to.
  const int family = control_peer_address(s).ss_family == AF_INET6 ? AF_INET6 : AF_INET;
  const int sock = socket(family, SOCK_STREAM, 0);
  if (sock < 0) cc_log(s, "%s", msg(M_RESP_NO_SOCKET));
  return sock;
}

FtpResult open_listener(Session& s, int sock, unsigned* port) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  // The wildcard address of the socket's own family, any port.
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length) != 0) local.ss_family = AF_INET;
  const sa_family_t family = local.ss_family;
  // The zeroed address is the wildcard address with port 0, so bind lets the kernel pick a free
  // port.
  local = sockaddr_storage{};
  local.ss_family = family;
  if (bind(sock, reinterpret_cast<sockaddr*>(&local), address_length(local)) != 0) {
    cc_log(s, "%s", msg(M_RESP_BIND_FAILED));
    return FTP_FAILED;
  }
  // The first getsockname changed length, so it is reset before the second call.
  length = sizeof local;
  int got = getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length);
  debug_log("getsockname() returned %d\n", got);
  if (got != 0) {
    cc_log(s, "%s", msg(M_RESP_GETSOCKNAME_FAILED));
    return FTP_FAILED;
  }
  if (listen(sock, 0) != 0) {
    cc_log(s, "%s", msg(M_RESP_LISTEN_FAILED));
    return FTP_FAILED;
  }
  *port = address_port(local);
  return FTP_OK;
}

int accept_from(Session& s, int listen_sock, const sockaddr_storage& peer, int timeout, int* data_sock) {
  // One deadline covers the whole loop, so refused connections do not extend the wait.
  const double deadline = deadline_after(timeout);
  for (;;) {
    int outcome = wait_until(s, listen_sock, false, deadline);
    if (outcome != DW_OK) return outcome;
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    int sock = accept(listen_sock, reinterpret_cast<sockaddr*>(&from), &length);
    if (sock < 0) {
      // A connection interrupted or aborted before accept is skipped, and the wait goes on under
      // the same deadline.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return DW_FAILED;
    }
    // Only the host is compared. The server may connect from any source port.
    if (same_host(from, peer)) {
      *data_sock = sock;
      return DW_OK;
    }
    // Someone other than the server: never let them feed or read our file.
    debug_log("data connection from %s refused\n", address_text(from).c_str());
    close(sock);
  }
}

DataResult connect_outcome(Session& s, int outcome) {
  // Commands go out together behind a passive command only while its
  // offers can be connected to.
  if (outcome == DW_OK) {
    // passive_proven takes the current value of s.connections; every failure below sets it back to
    // 0.
    s.passive_proven = s.connections;
    return FTP_OK;
  }
  s.passive_proven = 0;
  // Esc is returned as FTP_ABORTED without a log line. A timeout gives FTP_FAILED and other
  // failures DATA_RETRY, both logged.
  if (outcome == DW_ESCAPE) return FTP_ABORTED;
  cc_log(s, "%s", msg(M_RESP_CANNOT_CONNECT));
  if (outcome == DW_TIMED_OUT) return FTP_FAILED;
  return DATA_RETRY;
}

DataResult start_passive(Session& s, int sock) {
  unsigned port = 0;
  bool extended = false;
  const FtpResult result = passive_port(s, control_peer_address(s), &port, &extended);
  if (result != FTP_OK) return result;
  // Remembered so that passive_command and connect_to_offer use the command that just worked.
  s.passive_extended = extended;
  return start_connect(s, sock, port);
}

const char* passive_command(const Session& s) { return s.passive_extended ? "EPSV" : "PASV"; }

DataResult connect_to_offer(Session& s, int sock, const std::string& reply) {
  unsigned port = 0;
  unsigned char offered[4];
  // The reply is parsed as the last working command's reply. The PASV text is cut as in
  // pasv_exchange, and its address is dropped in favour of the control peer.
  const FtpResult parsed = s.passive_extended ? parse_epsv_reply(reply, &port)
                                              : parse_pasv_reply(reply.substr(0, PASV_REPLY_MAX), offered, &port);
  if (parsed != FTP_OK) return parsed;
  return start_connect(s, sock, port);
}

bool connect_failed_already(int sock) {
  // A zero-second wait does not block. A connect still pending is not writable yet, so it reads as
  // not failed.
  return wait_socket(sock, true, 0) > 0 && connect_error(sock);
}

DataResult finish_passive(Session& s, int sock, double deadline) {
  int outcome = wait_until(s, sock, true, deadline);
  // Writable alone does not mean connected, so SO_ERROR decides.
  if (outcome == DW_OK && connect_error(sock)) outcome = DW_FAILED;
  const int flags = fcntl(sock, F_GETFL);
  // The socket is made blocking again whatever the outcome.
  if (flags >= 0) fcntl(sock, F_SETFL, flags & ~O_NONBLOCK);
  return connect_outcome(s, outcome);
}

DataResult connect_passive(Session& s, int sock, int timeout) {
  const DataResult started = start_passive(s, sock);
  if (started != FTP_OK) return started;
  // The deadline starts only after the port exchange, so timeout bounds just the connect.
  return finish_passive(s, sock, deadline_after(timeout));
}

FtpResult offer_port(Session& s, int sock) {
  unsigned port = 0;
  FtpResult result = open_listener(s, sock, &port);
  if (result != FTP_OK) return result;
  int code = 0;
  const sockaddr_storage& local = s.local_address;
  in_addr local4{};
  // EPRT is used when the local address needs extended commands or is not IPv4.
  if (needs_extended_commands(local) || !ipv4_address(local, &local4)) {
    result = SendToServer(s, &code, nullptr, "EPRT %s", eprt_argument(local, port).c_str());
  } else {
    unsigned char a[4];
    std::memcpy(a, &local4.s_addr, sizeof a);
    // The port is split into high and low bytes: 5001 is sent as 19,137.
    result = SendToServer(s, &code, nullptr, "PORT %lu,%lu,%lu,%lu,%u,%u", static_cast<unsigned long>(a[0]),
                          static_cast<unsigned long>(a[1]), static_cast<unsigned long>(a[2]),
                          static_cast<unsigned long>(a[3]), port >> 8, port & 0xFF);
  }
  if (result != FTP_OK) return result;
  // A reply code other than 2 becomes FTP_REFUSED, which callers can tell apart from a failed
  // exchange.
  return code == 2 ? FTP_OK : FTP_REFUSED;
}
