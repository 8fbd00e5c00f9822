// Parser of typed ftp addresses.
#include "bookmarks/ftp_address.h"

#include <arpa/inet.h>

#include <string_view>

#include "config/settings.h"
#include "util/text.h"

namespace {
constexpr int IMPLICIT_TLS_PORT = 990;

bool take_prefix(std::string_view& rest, std::string_view prefix) {
  if (rest.substr(0, prefix.size()) != prefix) return false;
  rest.remove_prefix(prefix.size());
  return true;
}

// The port written after a colon; none written keeps the default. Returns 1
// for anything but a number from 1 to 65535: a mistyped port must not
// quietly become the default one.
int read_port(std::string_view digits, int& port) {
  if (digits.empty()) return 0;
  long number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 1;
    number = number * 10 + (c - '0');
    if (number > 65535) return 1;
  }
  if (number == 0) return 1;
  port = static_cast<int>(number);
  return 0;
}

// What a pair of brackets may hold as the host: a name without ":", or an
// IPv6 address, with a zone ("%eth0") for a link-local one. Nothing else
// leaves its colons or a "/" in the host.
bool bracketed_host(std::string_view inside) {
  if (inside.find('/') != std::string_view::npos) return false;
  return inside.find(':') == std::string_view::npos ||
         is_ipv6_address(inside.substr(0, inside.find('%')));
}

}  // namespace

bool is_ipv6_address(std::string_view text) {
  in6_addr unused{};
  return inet_pton(AF_INET6, std::string(text).c_str(), &unused) == 1;
}

int parse_ftp_address(std::string& text, std::string& host, std::string& path, int& port,
                      bool* implicit_tls) {
  host.clear();
  path.clear();
  port = settings.default_port;
  replace_char(text, '\\', '/');

  std::string_view rest(text);
  const bool tls = !take_prefix(rest, "ftp://") && take_prefix(rest, "ftps://");
  if (tls) port = IMPLICIT_TLS_PORT;
  if (implicit_tls) *implicit_tls = tls;

  // "[2001:db8::1]:2121/pub": the colons of an IPv6 address are no port.
  const std::size_t close = rest.find(']');
  if (!rest.empty() && rest[0] == '[' && close != std::string_view::npos &&
      bracketed_host(rest.substr(1, close - 1))) {
    host = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) path = rest.substr(slash);
    return !rest.empty() && rest[0] == ':' ? read_port(rest.substr(1, slash - 1), port) : 0;
  }

  const std::size_t slash = rest.find('/');
  if (slash != std::string_view::npos) {
    path = rest.substr(slash);
    rest = rest.substr(0, slash);
  }
  // An IPv6 address without brackets has no room for a port.
  if (is_ipv6_address(rest)) {
    host = rest;
    return 0;
  }
  // Only a colon before the path separates a port; one inside the path is a name.
  const std::size_t colon = rest.find(':');
  host = rest.substr(0, colon);
  if (colon == std::string_view::npos) return 0;
  return read_port(rest.substr(colon + 1), port);
}
