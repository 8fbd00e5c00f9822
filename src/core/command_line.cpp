#include "core/command_line.h"

#include "bookmarks/ftp_address.h"
#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "core/dispatch.h"
#include "core/display.h"
#include "ftp/login.h"
#include "ftp/site.h"
#include "panels/refresh.h"
#include "transfer/dircache.h"
#include "transfer/file_transfer.h"
#include "ui/dialog.h"

namespace {
struct Address {
  std::string host, path;
  int port = 21;
  bool implicit_tls = false;  // ftps://
};

// An address without a host never reaches the login: it is a usage error.
Address parse_or_usage(std::string text) {
  Address a;
  if (parse_ftp_address(text, a.host, a.path, a.port, &a.implicit_tls) != 0 || a.host.empty()) program_exit(1);
  return a;
}

// Logs in, enters dir and downloads name into the local directory.
// 0 when the file arrived.
int fetch_file(const Address& a, const std::string& dir, const std::string& name) {
  int result = ConnectSite(a.host.c_str(), settings.anonymous_name.c_str(),
                           settings.anonymous_password.c_str(), a.port, a.implicit_tls);
  if (result == FTP_OK) change_dir(dir.c_str());
  if (!site.connected) {
    message_box(0, msg(M_CANT_LOGIN), a.host.c_str());
  } else {
    display_mode = DM_REMOTE;
    refresh_display(REDRAW_ALL);
    result = download_by_name(name);
    if (result == FTP_OK) return 0;
  }
  display_mode = DM_CONTROL;
  refresh_display(REDRAW_ALL);
  message_box(0, msg(M_TRANSFER_FAILED), name.c_str());
  return 1;
}

void fetch_from_command_line(const std::string& option, const std::string& address) {
  Address a = parse_or_usage(address);
  size_t slash = a.path.rfind('/');
  if (slash == std::string::npos) program_exit(1);
  std::string dir = slash == 0 ? "/" : a.path.substr(0, slash);
  std::string name = a.path.substr(slash + 1);
  interactive = 0;
  int result = fetch_file(a, dir, name);
  if (result == 0 && option[1] == 'F') {
    display_mode = DM_CONTROL;
    refresh_display(REDRAW_ALL);
    DisconnectSite();
    program_exit(0);
  }
  display_mode = DM_REMOTE;
  refresh_display(REDRAW_ALL);
  interactive = 1;
}
}  // namespace

int login_to_address(const std::string& address, const char* user) {
  Address a = parse_or_usage(address);
  const char* password = user ? "" : settings.anonymous_password.c_str();
  if (ConnectSite(a.host.c_str(), user ? user : settings.anonymous_name.c_str(), password,
                  a.port, a.implicit_tls) != FTP_OK)
    return 1;
  if (change_dir(a.path.c_str()) != FTP_OK) return 1;
  show_site(true);
  return 0;
}

void run_command_line(const std::vector<std::string>& args) {
  if (args.empty()) {
    login_from_bookmark();
    return;
  }
  const std::string& first = args[0];
  if (first.size() >= 2 && first[0] == '-' && (first[1] == 'f' || first[1] == 'F')) {
    if (args.size() < 2) program_exit(1);
    fetch_from_command_line(first, args[1]);
    return;
  }
  if (first[0] == '-' || first.empty()) program_exit(1);
  login_to_address(first, args.size() == 2 ? args[1].c_str() : nullptr);
}
