// Parser of typed ftp addresses.
#include "bookmarks/ftp_address.h"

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
}  // namespace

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

  const std::size_t slash = rest.find('/');
  if (slash != std::string_view::npos) {
    path = rest.substr(slash);
    rest = rest.substr(0, slash);
  }
  // Only a colon before the path separates a port; one inside the path is a name.
  const std::size_t colon = rest.find(':');
  host = rest.substr(0, colon);
  if (colon == std::string_view::npos) return 0;

  long number = 0;
  for (std::size_t i = colon + 1; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    number = number * 10 + (rest[i] - '0');
    if (number > 65535) return 1;
  }
  if (number != 0) port = static_cast<int>(number);
  return 0;
}
