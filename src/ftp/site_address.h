// Socket addresses of the site, IPv4 or IPv6, and the bounded socket waits
// that both the control and the data connections use.
#pragma once

struct Session;
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

// Results of the bounded waits below.
enum DataWait : int {
  DW_OK = 0,
  DW_FAILED = 1,     // refused, or the call failed
  DW_TIMED_OUT = 2,  // `network-timeout` passed
  DW_ESCAPE = 4,     // the user pressed Esc
};

// The length connect() and bind() want for address (0 for an unknown family).
socklen_t address_length(const sockaddr_storage& address);
// The address without its port, as digits: "10.0.0.1" or "2001:db8::1".
std::string address_text(const sockaddr_storage& address);
unsigned address_port(const sockaddr_storage& address);
void set_address_port(sockaddr_storage& address, unsigned port);
// Same family and the same host address; ports are not compared. An IPv4
// address mapped into IPv6 counts as that IPv4 address.
bool same_host(const sockaddr_storage& a, const sockaddr_storage& b);
// The IPv4 address of address, plain or mapped into IPv6; false for others.
bool ipv4_address(const sockaddr_storage& address, in_addr* out);
// Both IPv6 (not mapped IPv4) with the same 64-bit network prefix.
bool same_ipv6_network(const sockaddr_storage& a, const sockaddr_storage& b);
// IPv6 (and not an IPv4 address mapped into it): the data connection then
// needs the extended commands EPSV and EPRT.
bool needs_extended_commands(const sockaddr_storage& address);
// text is an IPv6 address written as digits and colons (no brackets).
bool is_ipv6_literal(const char* text);

// Every address of host for TCP, in the order the resolver prefers; the
// official name goes to *canonical when the resolver gives one. Returns 0,
// or the getaddrinfo() error.
int resolve_addresses(const char* host, std::vector<sockaddr_storage>* found,
                      std::string* canonical);

// Waits up to seconds for fd to become readable (or writable); the result
// of select(): 1 ready, 0 timed out, -1 error.
int wait_socket(int fd, bool for_write, double seconds);
// Connects sock to target, giving up after timeout seconds or on Esc.
// sock stays blocking afterwards.
int connect_bounded(Session& s, int sock, const sockaddr_storage& target, int timeout);
// The time (monotonic seconds) timeout seconds from now; a timeout of 0 or
// less, or above WAIT_SECONDS_MAX, is WAIT_SECONDS_MAX (util/clock.h).
double deadline_after(int timeout);
// Waits in short slices until fd is ready, the deadline passes or Esc arrives.
int wait_until(Session& s, int fd, bool for_write, double deadline);
// Whether the user asked to give up a wait (Esc, read by the observer).
bool escape_pressed(Session& s);
