// Where a change of directory leads, and the directory a PWD reply names:
// the parts of the directory cache that need no server.
#include "ftp/session.h"
#include "transfer/dircache.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

bool is_drive_form(std::string_view target) { return target.size() > 1 && target[1] == ':'; }

}  // namespace

DirTarget dir_target(std::string_view target, bool entered, std::string_view current) {
  DirTarget t;
  if (target.empty()) {
    t.action = DT_PWD;
    return t;
  }
  if (target[0] == '~') {
    t.action = DT_CWD_PWD;
    return t;
  }
  if (target[0] == '/' || is_drive_form(target)) {
    t.path.assign(target);
  } else if (!entered) {
    // The placeholder slot has no path to join to: let the server resolve it.
    t.action = DT_CWD_PWD;
    return t;
  } else {
    t.path.assign(current);
    path_join(t.path, target);
  }
  normalize_path(t.path);
  return t;
}

FtpResult dirname_from_reply(std::string_view reply, std::string& out) {
  char quote = '"';
  if (reply.find(quote) == std::string_view::npos) quote = '\'';
  const std::size_t open = reply.find(quote);
  if (open == std::string_view::npos) return FTP_FAILED;
  const std::size_t close = reply.find(quote, open + 1);
  if (close == std::string_view::npos) return FTP_FAILED;
  out.assign(reply.substr(open + 1, close - open - 1));
  replace_char(out, '\\', '/');
  return FTP_OK;
}
