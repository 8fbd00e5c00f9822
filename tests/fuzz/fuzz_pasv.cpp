// The parsing part of get_pasv_address(): the address and port of a 227 reply.
#include <string>

#include "ftp/session.h"
#include "fuzz_support.h"
#include "transfer/data_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply = fuzz_text(data, size);
  unsigned char address[4] = {};
  unsigned port = 0;
  const FtpResult result = parse_pasv_reply(reply, address, &port);
  FUZZ_CHECK(result == FTP_OK || result == FTP_FAILED);
  if (result == FTP_OK) FUZZ_CHECK(port >= 1 && port <= 65535);
  return 0;
}
