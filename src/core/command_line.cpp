#include "core/command_line.h"


#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bookmarks/ftp_address.h"
#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "core/dispatch.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/login.h"
#include "ftp/netrc.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/local_dir.h"
#include "panels/refresh.h"
#include "transfer/dircache.h"
#include "transfer/file_transfer.h"
#include "ui/dialog.h"

namespace {
bool ends_after_fetch = false;  // -F: the program ends whatever the outcome
std::string unshown;            // a -F failure's texts while no key can be read

bool failure_told = false;      // a box (or -F's text) has said why the fetch failed

// What went wrong with the fetch, said once. -F is made for scripts: its
// texts go to standard error once the screen is left, and nothing waits
// for a key.
void fetch_box(MessageId id, const char* value) {
  failure_told = true;
  if (!ends_after_fetch) {
    message_box(0, msg(id), value);
    return;
  }
  char text[1024];
  std::snprintf(text, sizeof text, msg(id), value);
  unshown += std::string(text) + "\n";
}

// The end of a -F fetch: logged off, the screen given back, status 0 only
// when the file arrived.
[[noreturn]] void end_fetch(int status) {
  display_mode = DM_CONTROL;
  refresh_display(REDRAW_ALL);  // the log is seen while the logoff waits on the server
  DisconnectSite(site);
  if (status == 0) program_exit(0);
  restore_terminal();
  std::fputs(unshown.c_str(), stderr);
  std::exit(status);
}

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

// The user and password of a command-line login to host: what ~/.netrc
// gives for it, else anonymous (no user) or user with the password asked.
void command_line_credentials(const std::string& host, const char* user, std::string& name,
                              std::string& password) {
  name = user ? user : "";
  password.clear();
  if (netrc_fill(read_netrc(site, host), host, name, password)) return;
  if (user == nullptr) {
    name = settings.anonymous_name;
    password = settings.anonymous_password;
  }
}

// The server's current directory becomes dir; false when the server
// refuses it (the directory change alone would then settle wherever the
// login left it, which is not the directory asked for).
bool enter_fetch_dir(const std::string& dir) {
  int code = 0;
  const bool entered = SendToServer(site, &code, nullptr, "CWD %s", dir.c_str()) == FTP_OK && code == 2;
  change_dir(site, dir.c_str());
  return entered && site.connected;
}

// The entry called name in the current remote directory (case matters),
// when it is something a file can be fetched from.
const FileEntry* find_fetchable(const std::string& name) {
  const RemoteDir& dir = current_dir();
  for (int i = 0; i < dir.count; ++i) {
    const FileEntry& entry = dir.entries[static_cast<size_t>(i)];
    if (name != entry.name) continue;
    return entry.flags & (FE_FILE | FE_LINK) ? &entry : nullptr;
  }
  return nullptr;
}

// The outcome of a download in the control-connection log.
void log_outcome(FtpResult result, const std::string& name, const TransferProgress& batch) {
  if (result != FTP_OK) {
    // Each of these texts takes the file name.
    const MessageId failure = result == FTP_SKIPPED   ? M_RESP_TRANSFER_SKIPPED
                              : result == FTP_ABORTED ? M_RESP_TRANSFER_CANCELLED
                                                      : M_RESP_TRANSFER_ERROR;
    cc_log(site, msg(failure), name.c_str());
    return;
  }
  const double elapsed = time_now() - batch.start;
  const double rate = elapsed > 0 ? static_cast<double>(batch.transferred) / elapsed : 0;
  cc_log(site, msg(M_RESP_TRANSFER_DONE), static_cast<unsigned long>(rate));
}

// Downloads the entry called name of the current remote directory into
// the working directory.
FtpResult download_entry(const std::string& name) {
  const FileEntry* entry = find_fetchable(name);
  if (entry == nullptr) {
    fetch_box(M_FILE_NOT_FOUND, name.c_str());
    return FTP_REFUSED;
  }
  TransferProgress batch{static_cast<std::uint64_t>(std::max<std::int64_t>(entry->size, 0)), 0, 0,
                         time_now()};
  int done = 0;
  const FtpResult result = transfer_file(site, TRANSFER_RECEIVE, entry->name, current_dir().path,
                                         entry->name, "", entry->size, entry->time, &batch, 1, &done);
  log_outcome(result, name, batch);
  return result;
}

// A fetch that ends by itself (-F) and lost its server for good after the
// login, once every reconnection was tried: nobody is there to answer a
// box, and there is no panel worth staying in.
[[noreturn]] void give_up_fetch(const std::string& name) {
  fetch_box(M_TRANSFER_FAILED, name.c_str());
  end_fetch(1);
}

// Logs in, enters dir and downloads name into the local directory.
// 0 when the file arrived.
int fetch_file(const Address& a, const std::string& dir, const std::string& name) {
  std::string user, password;
  command_line_credentials(a.host, nullptr, user, password);
  FtpResult result = ConnectSite(site, a.host.c_str(), user.c_str(), password.c_str(), a.port, a.implicit_tls);
  const bool entered = result == FTP_OK && enter_fetch_dir(dir);
  // Logged in, then lost for good: a refused login still says so in its box.
  if (ends_after_fetch && result == FTP_OK && !site.connected) give_up_fetch(name);
  if (!site.connected) {
    fetch_box(M_CANT_LOGIN, a.host.c_str());
  } else {
    display_mode = DM_REMOTE;
    refresh_display(REDRAW_ALL);  // the panel is seen while the download waits on the server
    if (entered && download_entry(name) == FTP_OK) return 0;
    if (ends_after_fetch && !site.connected) give_up_fetch(name);
  }
  if (failure_told) return 1;
  display_mode = DM_CONTROL;
  refresh_display(REDRAW_ALL);  // the log is seen under the box, which waits for a key
  fetch_box(M_TRANSFER_FAILED, name.c_str());
  return 1;
}

void fetch_from_command_line(const std::string& option, const std::string& address) {
  Address a = parse_or_usage(address);
  size_t slash = a.path.rfind('/');
  if (slash == std::string::npos) program_exit(1);
  std::string dir = slash == 0 ? "/" : a.path.substr(0, slash);
  std::string name = a.path.substr(slash + 1);
  interactive = 0;
  ends_after_fetch = option[1] == 'F';
  const int status = fetch_file(a, dir, name);
  if (ends_after_fetch) end_fetch(status);
  // The fetched file belongs in the local panel the user continues with.
  read_local_dir(nullptr);
  display_mode = DM_REMOTE;
  redraw_later(REDRAW_ALL);
  interactive = 1;
}
}  // namespace

int login_to_address(const std::string& address, const char* user) {
  Address a = parse_or_usage(address);
  std::string name, password;
  command_line_credentials(a.host, user, name, password);
  if (ConnectSite(site, a.host.c_str(), name.c_str(), password.c_str(), a.port, a.implicit_tls) != FTP_OK)
    return 1;
  if (change_dir(site, a.path.c_str()) != FTP_OK) return 1;
  redraw_later(show_site(true));
  return 0;
}

void run_command_line(const std::vector<std::string>& args) {
  if (args.empty()) {
    redraw_later(login_from_bookmark());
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
