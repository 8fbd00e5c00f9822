// Times from the server for downloaded files.
#include "transfer/remote_time.h"

#include <string>

#include "config/debug_log.h"
#include "ftp/exchange.h"
#include "ftp/session.h"
#include "transfer/file_transfer.h"
#include "transfer/listing_mlsd.h"
#include "transfer/transfer2.h"

// Only a reply that starts with exactly "213 " is read. Trailing blanks, CR and LF are cut off
// before machine_time parses the rest, so a blank right after the code stays in and the reply is
// rejected.
bool mdtm_time(std::string_view reply, std::time_t& out) {
  constexpr std::string_view kCode = "213 ";
  if (reply.substr(0, kCode.size()) != kCode) return false;
  std::string_view value = reply.substr(kCode.size());
  // Some servers pad the reply; a blank inside the date is still garbage.
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r' || value.back() == '\n'))
    value.remove_suffix(1);
  return machine_time(value, out);
}

namespace {

bool mdtm_needed(const Session& s, const std::tm& listed) { return !exact_time(listed) && s.features.mdtm; }

}  // namespace

AskAhead mdtm_ahead(const Session& s, const char* remote_name, const std::tm& listed) {
  AskAhead ahead;
  if (mdtm_needed(s, listed)) ahead.command = std::string("MDTM ") + remote_name;
  return ahead;
}

// A reply sent ahead is used when its class is set (nonzero), so no second MDTM goes out;
// otherwise MDTM is sent now. Only class 2 with a readable time wins, and anything else falls back
// to listed_time.
std::time_t download_time(Session& s, const char* remote_name, const std::tm& listed, const AskAhead* asked) {
  if (!mdtm_needed(s, listed)) return listed_time(listed);
  std::string reply;
  int code = 0;
  std::time_t server_time;
  if (asked != nullptr && asked->cls != 0) {
    code = asked->cls;
    reply = asked->reply;
  } else if (SendToServer(s, &code, &reply, "MDTM %s", remote_name) != FTP_OK) {
    code = 0;
  }
  if (code == 2 && mdtm_time(reply, server_time)) return server_time;
  debug_log("no usable MDTM reply: the listed time is used\n");
  return listed_time(listed);
}
