// Times from the server for downloaded files.
#include "transfer/remote_time.h"

#include <string>

#include "config/debug_log.h"
#include "ftp/exchange.h"
#include "ftp/session.h"
#include "transfer/file_transfer.h"
#include "transfer/listing_mlsd.h"

bool mdtm_time(std::string_view reply, std::time_t& out) {
  constexpr std::string_view kCode = "213 ";
  if (reply.substr(0, kCode.size()) != kCode) return false;
  std::string_view value = reply.substr(kCode.size());
  // Some servers pad the reply; a blank inside the date is still garbage.
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r' || value.back() == '\n'))
    value.remove_suffix(1);
  return machine_time(value, out);
}

std::time_t download_time(Session& s, const char* remote_name, const std::tm& listed) {
  if (exact_time(listed) || !s.features.mdtm) return listed_time(listed);
  std::string reply;
  int code = 0;
  std::time_t server_time;
  if (SendToServer(s, &code, &reply, "MDTM %s", remote_name) == FTP_OK && code == 2 &&
      mdtm_time(reply, server_time))
    return server_time;
  debug_log("no usable MDTM reply: the listed time is used\n");
  return listed_time(listed);
}
