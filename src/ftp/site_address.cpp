// Site addresses of either family, name resolution, and the bounded waits.
#include "ftp/site_address.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "config/debug_log.h"
#include "ftp/session.h"
#include "util/clock.h"

namespace {

// Long enough to keep the processor idle, short enough that Esc feels instant.
constexpr double SLICE = 0.2;

// Views the storage as an IPv4 or IPv6 address; callers check ss_family before using either view.
const sockaddr_in& as_v4(const sockaddr_storage& a) { return reinterpret_cast<const sockaddr_in&>(a); }
const sockaddr_in6& as_v6(const sockaddr_storage& a) { return reinterpret_cast<const sockaddr_in6&>(a); }

}  // namespace

bool ipv4_address(const sockaddr_storage& a, in_addr* out) {
  if (a.ss_family == AF_INET) {
    *out = as_v4(a).sin_addr;
    return true;
  }
  if (a.ss_family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&as_v6(a).sin6_addr)) {
    // A mapped address ::ffff:a.b.c.d keeps the IPv4 address in its last four bytes, already in
    // network order, so they are copied as they are.
    std::memcpy(&out->s_addr, as_v6(a).sin6_addr.s6_addr + 12, 4);
    return true;
  }
  return false;
}

socklen_t address_length(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return sizeof(sockaddr_in);
  if (address.ss_family == AF_INET6) return sizeof(sockaddr_in6);
  return 0;
}

std::string address_text(const sockaddr_storage& address) {
  // An unknown family leaves the buffer empty, so the result is then an empty string.
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET)
    inet_ntop(AF_INET, &as_v4(address).sin_addr, text, sizeof text);
  else if (address.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &as_v6(address).sin6_addr, text, sizeof text);
  return text;
}

unsigned address_port(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(as_v4(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(as_v6(address).sin6_port);
  return 0;
}

void set_address_port(sockaddr_storage& address, unsigned port) {
  // The port is cut to 16 bits before conversion; an address of neither family is left unchanged.
  const uint16_t net = htons(static_cast<uint16_t>(port));
  if (address.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(address).sin_port = net;
  if (address.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(address).sin6_port = net;
}

bool same_host(const sockaddr_storage& a, const sockaddr_storage& b) {
  in_addr a4{}, b4{};
  const bool a_is_v4 = ipv4_address(a, &a4), b_is_v4 = ipv4_address(b, &b4);
  if (a_is_v4 || b_is_v4) return a_is_v4 && b_is_v4 && a4.s_addr == b4.s_addr;
  return a.ss_family == AF_INET6 && b.ss_family == AF_INET6 &&
         IN6_ARE_ADDR_EQUAL(&as_v6(a).sin6_addr, &as_v6(b).sin6_addr);
}

bool same_ipv6_network(const sockaddr_storage& a, const sockaddr_storage& b) {
  // The first 8 bytes are the 64-bit prefix; mapped IPv4 addresses fail the family test and never
  // match.
  return needs_extended_commands(a) && needs_extended_commands(b) &&
         std::memcmp(as_v6(a).sin6_addr.s6_addr, as_v6(b).sin6_addr.s6_addr, 8) == 0;
}

bool needs_extended_commands(const sockaddr_storage& address) {
  in_addr unused{};
  return address.ss_family == AF_INET6 && !ipv4_address(address, &unused);
}

bool is_ipv6_literal(const char* text) {
  in6_addr unused{};
  return text != nullptr && inet_pton(AF_INET6, text, &unused) == 1;
}

int resolve_addresses(const char* host, std::vector<sockaddr_storage>* found, std::string* canonical) {
  found->clear();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  // AF_UNSPEC with SOCK_STREAM asks for both families, one entry per address; AI_CANONNAME asks
  // for the official name on the first entry.
  const int error = getaddrinfo(host, nullptr, &hints, &list);
  if (error != 0) return error;
  for (const addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    sockaddr_storage address{};
    std::memcpy(&address, ai->ai_addr, ai->ai_addrlen);
    found->push_back(address);
  }
  if (canonical != nullptr) *canonical = list != nullptr && list->ai_canonname ? list->ai_canonname : "";
  freeaddrinfo(list);
  // An answer with no usable address is reported as EAI_NONAME, so a result of 0 means at least
  // one address was found.
  return found->empty() ? EAI_NONAME : 0;
}

bool escape_pressed(Session& s) { return s.observer->stop_requested(DISPLAY_POPUP) == STOP_HALT; }

int wait_socket(int fd, bool for_write, double seconds) {
  // select() cannot watch descriptors at or above FD_SETSIZE, so those fail as an error.
  if (fd < 0 || fd >= FD_SETSIZE) return -1;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  if (seconds < 0) seconds = 0;
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(seconds);
  // Splits seconds into whole and micro parts: 1.25 gives 1 s and 250000 µs.
  limit.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
  int ready;
  do {
    ready = select(fd + 1, for_write ? nullptr : &set, for_write ? &set : nullptr, nullptr, &limit);
  } while (ready < 0 && errno == EINTR);
  return ready;
}

double deadline_after(int timeout) { return monotonic_seconds() + wait_limit_seconds(timeout); }

int wait_until(Session& s, int fd, bool for_write, double deadline) {
  for (;;) {
    // Esc is polled before each slice, so it is noticed within SLICE (0.2 s) of being pressed.
    if (escape_pressed(s)) return DW_ESCAPE;
    const double left = deadline - monotonic_seconds();
    if (left <= 0) return DW_TIMED_OUT;
    // Waits at most one slice, less for the final remainder: with nothing ready, 0.5 s left gives
    // slices of 0.2, 0.2, then 0.1.
    int ready = wait_socket(fd, for_write, left < SLICE ? left : SLICE);
    if (ready < 0) return DW_FAILED;
    if (ready > 0) return DW_OK;
  }
}

int connect_bounded(Session& s, int sock, const sockaddr_storage& target, int timeout) {
  const int flags = fcntl(sock, F_GETFL);
  // Non-blocking mode lets connect return at once, so the wait below can watch Esc and the
  // deadline.
  if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) return DW_FAILED;
  int outcome = DW_OK;
  if (connect(sock, reinterpret_cast<const sockaddr*>(&target), address_length(target)) != 0) {
    // EINPROGRESS or EINTR means the connection goes on in the background; any other error failed
    // at once.
    if (errno != EINPROGRESS && errno != EINTR) {
      outcome = DW_FAILED;
    } else {
      outcome = wait_until(s, sock, true, deadline_after(timeout));
      int error = 0;
      socklen_t length = sizeof error;
      // Writability only says the attempt finished; SO_ERROR tells whether it succeeded or was
      // refused.
      if (outcome == DW_OK &&
          (getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0))
        outcome = DW_FAILED;
    }
  }
  // The saved flags are restored on every path after the switch, so the socket is blocking again.
  fcntl(sock, F_SETFL, flags);
  debug_log("connect to %s port %u gives %d\n", address_text(target).c_str(), address_port(target), outcome);
  return outcome;
}
