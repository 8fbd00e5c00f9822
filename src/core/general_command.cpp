// The commands that work in every view: help, logins, logoff, exit, settings,
// switches of the remote panel, and the quick search for everything else.
#include <string>

#include "bookmarks/bookmark_browser.h"
#include "bookmarks/ftp_address.h"
#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "core/commands.h"
#include "core/dispatch.h"
#include "core/display.h"
#include "core/edit_inifile.h"
#include "core/marks.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/login.h"
#include "ftp/netrc.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"
#include "panels/queue_view.h"
#include "panels/quick_search.h"
#include "panels/refresh.h"
#include "panels/status_popup.h"
#include "remote_ops/queue_service.h"
#include "remote_ops/remote_descriptions.h"
#include "transfer/transfer_queue.h"
#include "transfer/dircache.h"
#include "ui/bell.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/help.h"

namespace {

constexpr int HOST_TEXT_SIZE = 4096;       // typed address, 4095 characters
constexpr int DIRECTORY_TEXT_SIZE = 4096;  // typed remote path
constexpr int BOOKMARK_DIR_SIZE = 512;     // bookmark directory, 511 characters
constexpr int LOGIN_BELL = 3;

const char* remote_path() { return site.cache.empty() ? "" : current_dir().path; }

int show_version() {
  message_box(MB_INFO, "TARN - Version%sof %s, %s", TARN_VERSION, TARN_BUILD_DATE, "14:53:28");
  return NO_REDRAW;
}

// Connects and enters path; 0 when the site was set up and logged in.
int connect_and_enter(const std::string& host, const char* user, const char* password, int port,
                      const std::string& path, bool implicit_tls) {
  if (ConnectSite(site, host.c_str(), user, password, port, implicit_tls) != FTP_OK) return 1;
  change_dir(site, path.c_str());
  return 0;
}

// Asks for an ftp address on the current host name. 1 with a host to log in
// to; 0 when cancelled (cancelled is then 1) or when no host was given.
int ask_address(std::string& host, std::string& path, int& port, bool& implicit_tls, int& cancelled) {
  std::string text = site.host;
  cancelled = entry_field(msg(M_ENTER_HOSTNAME), text, HOST_TEXT_SIZE, EF_HOST) == EDIT_CANCELLED;
  if (cancelled || text.empty()) return 0;
  if (parse_ftp_address(text, host, path, port, &implicit_tls) != 0) {
    message_box(MB_ERROR, msg(M_BAD_PORT), text.c_str());
    cancelled = 1;  // the screen under the box wants redrawing
    return 0;
  }
  // Blanks alone are no host: the login must never see an empty name.
  str_trim(host, "\n\r\t ");
  return !host.empty();
}

int login_anonymous() {
  if (!confirm_logoff()) return NO_REDRAW;
  // Drawn now: a logoff just made shows under the address prompt.
  refresh_display(REDRAW_ALL);
  std::string host, path;
  int port = 0, cancelled = 0;
  bool implicit_tls = false;
  if (!ask_address(host, path, port, implicit_tls, cancelled)) return cancelled ? REDRAW_ALL : NO_REDRAW;
  if (connect_and_enter(host, settings.anonymous_name.c_str(),
                        settings.anonymous_password.c_str(), port, path, implicit_tls) != 0)
    return NO_REDRAW;
  return show_site(true);
}

// The login and password come from ~/.netrc when it names the host; what
// it does not give is asked for (the password by the login itself).
int login_named() {
  if (site.connected && !message_box(MB_YESNO, msg(M_REALLY_LOGOFF), site.host.c_str())) return NO_REDRAW;
  std::string host, path;
  int port = 0, cancelled = 0;
  bool implicit_tls = false;
  if (!ask_address(host, path, port, implicit_tls, cancelled)) return NO_REDRAW;
  site.user.clear();
  std::string user, password;
  const std::string netrc = read_netrc(site, host);
  if (!netrc_fill(netrc, host, user, password)) {
    if (entry_field(msg(M_ENTER_USERID), user, SITE_USER_MAX + 1, 0) == EDIT_CANCELLED) return NO_REDRAW;
    netrc_fill(netrc, host, user, password);
  }
  site.password.clear();
  if (connect_and_enter(host, user.c_str(), password.c_str(), port, path, implicit_tls) != 0)
    return NO_REDRAW;
  return show_site(false);
}

int logoff() {
  if (!confirm_logoff()) return NO_REDRAW;
  DisconnectSite(site);
  return REDRAW_ALL;
}

int exit_program() {
  // With transfers still queued, the question about them is the question.
  const bool queued = transfer_queue().summary().active();
  if (queued && !settle_queue_at_exit()) return REDRAW_ALL;
  int yes = queued || (site.connected ? confirm_logoff() : message_box(MB_YESNO, "%s", msg(M_REALLY_EXIT)));
  if (!yes) return NO_REDRAW;
  DisconnectSite(site);
  program_exit(0);
}

int show_marked_statistics() {
  MarkedCount marked = count_marked(0);
  message_box(MB_INFO, msg(M_MARKED_STATISTICS), count_text(M_N_FILES, M_N_FILES1, marked.files).c_str(),
              count_text(M_N_DIRS, M_N_DIRS1, marked.dirs).c_str(), format_size(marked.bytes));
  return NO_REDRAW;
}

int no_operation() {
  status_popup("%s", msg(M_SENDING_NOOP));
  SendToServer(site, nullptr, nullptr, "NOOP");
  // Drawn now: the box that follows waits for a key over the panel, not the popup.
  refresh_display(REDRAW_ROWS);
  if (site.connected) message_box(MB_INFO, "%s", msg(M_CONNECTION_OK));
  return REDRAW_ROWS;
}

int switch_listing_view() {
  display_mode = DM_REMOTE;
  listing_view = listing_view == 1 ? 2 : 1;
  return REDRAW_ALL;
}

int switch_descriptions() {
  display_mode = DM_REMOTE;
  settings.descriptions_on = !settings.descriptions_on;
  if (!settings.descriptions_on) return REDRAW_ALL;
  refresh_display(REDRAW_ALL);  // the panel shows under the questions of an index file fetch
  return offer_descriptions() ? REDRAW_ROWS : NO_REDRAW;
}

int save_bookmark() {
  // Before the first directory is entered slot 0 holds a placeholder text.
  const char* path = site.cache.current_slot() == 0 ? "/" : remote_path();
  add_bookmark(site.host.c_str(), site.port, path, site.user.c_str(), site.password.c_str());
  return REDRAW_ALL;
}

int change_directory() {
  std::string text = remote_path();
  if (entry_field(msg(M_ENTER_DIRECTORY), text, DIRECTORY_TEXT_SIZE, EF_DIRECTORY) != EDIT_CANCELLED &&
      !text.empty()) {
    status_popup("%s", msg(M_CHANGING_DIR));
    change_dir(site, text.c_str());
  }
  return REDRAW_ROWS;
}

// Says which way it went: the switch itself changes nothing on the screen.
int switch_list_options() {
  // What the user sees is what the browsing session does: a switch after a
  // refusal turns the options on again.
  settings.use_list_options = !list_options_wanted(site);
  site.list_options_refused = false;
  if (settings.use_list_options) {
    cc_log(site, msg(M_RESP_LIST_OPTIONS_ON), settings.list_options.c_str());
    status_popup(msg(M_RESP_LIST_OPTIONS_ON), settings.list_options.c_str());
  } else {
    cc_log(site, "%s", msg(M_RESP_LIST_OPTIONS_OFF));
    status_popup("%s", msg(M_RESP_LIST_OPTIONS_OFF));
  }
  return NO_REDRAW;
}

// Commands that need a site do nothing, but still take the key, without one.
int with_site(int (*command)()) {
  if (site.set_up) redraw_later(command());
  return 1;
}

int done(int (*command)()) {
  redraw_later(command());
  return 1;
}

int help(MessageId topic) {
  show_help(topic);
  return 1;
}

int redraw(int parts) {
  redraw_later(parts);
  return 1;
}

int switch_auto_control() {
  settings.auto_switch_to_control = !settings.auto_switch_to_control;
  return REDRAW_STATUS;
}

}  // namespace

int show_site(bool ring) {
  if (ring && settings.login_bell) ring_bell(LOGIN_BELL);
  if (site.connected) display_mode = DM_REMOTE;
  return REDRAW_ALL;
}

// Also the start without arguments: the browser, then the chosen site.
int login_from_bookmark() {
  std::string host, path, user, password;
  int port = 0;
  if (!bookmark_browser(host, port, path, user, password) ||
      entry_field(msg(M_SELECT_DIRECTORY), path, BOOKMARK_DIR_SIZE, EF_DIRECTORY) == EDIT_CANCELLED)
    return REDRAW_ALL;
  if (!confirm_logoff()) return NO_REDRAW;
  // Bookmarks keep their format: explicit TLS by the use-TLS setting.
  if (connect_and_enter(host, user.c_str(), password.c_str(), port, path, false) != 0) return NO_REDRAW;
  return show_site(true);
}

int general_command(KeyCode key) {
  switch (bound_command(key)) {
    case CMD_MAIN_HELP: return help(M_HLP_MAIN);
    case CMD_CONCISE_HELP: return help(M_HLP_SHORT);
    case CMD_SHOW_VERSION: return done(show_version);
    case CMD_BOOKMARKS: return done(login_from_bookmark);
    case CMD_LOGIN_ANONYMOUS: return done(login_anonymous);
    case CMD_LOGIN_NAMED: return done(login_named);
    case CMD_LOGOFF: return done(logoff);
    case CMD_EXIT: return done(exit_program);
    case CMD_TRANSFER_QUEUE:
      show_queue_view();
      return redraw(REDRAW_ALL);
    case CMD_INFORMATION: return done(show_marked_statistics);
    case CMD_EDIT_INIFILE: return done(edit_inifile);
    case CMD_AUTOCONTROL: return done(switch_auto_control);
    case CMD_NO_OPERATION: return with_site(no_operation);
    case CMD_USEFLAGS: return done(switch_list_options);
    case CMD_DIRECTORY_MODE_SWITCH: return with_site(switch_listing_view);
    case CMD_HIDE_DESCRIPTIONS: return with_site(switch_descriptions);
    case CMD_SAVE_BOOKMARK: return with_site(save_bookmark);
    case CMD_SCREEN_REDRAW: return redraw(REDRAW_ALL);
    case CMD_CHANGE_DIRECTORY: return with_site(change_directory);
    case CMD_NAV_ESCAPE:
      if (display_mode == DM_CONTROL) return 0;
      quick_search.clear();
      return redraw(REDRAW_ROWS);
    case CMD_NAV_BACKSPACE:
      if (display_mode == DM_CONTROL) return 0;
      if (!quick_search.empty()) quick_search.pop_back();
      return redraw(REDRAW_ROWS);
    default: return quick_search_key(key);
  }
}
