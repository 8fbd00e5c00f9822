// parse_ftp_address(): typed addresses such as ftp://host:2121/pub.
#include <string>
#include <string_view>

#include "bookmarks/ftp_address.h"
#include "config/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  settings.default_port = 21;
  std::string text = fuzz_text(data, size), host, path;
  int port = -1;
  bool implicit_tls = false;
  const int result = parse_ftp_address(text, host, path, port, &implicit_tls);
  FUZZ_CHECK(result == 0 || result == 1);
  FUZZ_CHECK(port >= 1 && port <= 65535);
  // Out of range: the default port, 990 for ftps://.
  FUZZ_CHECK(result == 0 || port == (implicit_tls ? 990 : 21));
  FUZZ_CHECK(text.find('\\') == std::string::npos);
  // Colons only in an IPv6 address, such as "::" from ":://".
  FUZZ_CHECK(host.find('/') == std::string::npos);
  FUZZ_CHECK(host.find(':') == std::string::npos ||
             is_ipv6_address(std::string_view(host).substr(0, host.find('%'))));
  FUZZ_CHECK(path.empty() || path[0] == '/');
  FUZZ_CHECK(host.size() + path.size() <= text.size());
  return 0;
}
