// Following the server's current directory through the commands sent.
#include "ftp/server_dir.h"

#include <cstring>
#include <string_view>

#include "ftp/exchange.h"
#include "ftp/session.h"

namespace {

// Commands after which the server is still where it was: the data
// connection and transfer commands and the harmless questions. Anything
// else (CWD, CDUP, a login, a rename, a typed command ...) may have moved
// it or changed what a path names.
constexpr std::string_view STAYING[] = {"PASV", "PORT", "REST", "RETR", "STOR", "LIST", "NLST", "TYPE",
                                        "NOOP", "PWD",  "SYST", "SIZE", "MDTM", "MLSD", "MLST", "EPSV",
                                        "EPRT", "APPE"};

bool stays(std::string_view verb) {
  for (std::string_view staying : STAYING)
    if (verb == staying) return true;
  return false;
}

}  // namespace

void note_server_dir(Session& s, const char* command, int cls) {
  const std::string_view line(command, std::strcspn(command, "\r\n"));
  const std::string_view verb = command_verb(command);
  if (verb == "CWD" && line.size() > 4) {
    const std::string_view path = line.substr(4);
    if (cls == 2 && path[0] == '/') {
      s.server_dir = path;
      return;
    }
  } else if (stays(verb)) {
    return;
  }
  forget_server_dir(s);
}

void forget_server_dir(Session& s) { s.server_dir.clear(); }

FtpResult ChangeServerDir(Session& s, int* code, const char* path) {
  if (s.connected && !s.server_dir.empty() && s.server_dir == path) {
    *code = 2;
    return FTP_OK;
  }
  return SendToServer(s, code, nullptr, "CWD %s", path);
}
