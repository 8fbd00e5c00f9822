// Parser of typed ftp addresses.
#include "bookmarks/ftp_address.h"

#include <string_view>

#include "config/settings.h"
#include "util/text.h"

int parse_ftp_address(std::string& text, std::string& host, std::string& path, int& port) {
  host.clear();
  path.clear();
  port = settings.default_port;
  replace_char(text, '\\', '/');

  std::string_view rest(text);
  constexpr std::string_view kScheme = "ftp://";
  if (rest.substr(0, kScheme.size()) == kScheme) rest.remove_prefix(kScheme.size());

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
