// Site set-up, the login dialogue of every firewall kind, and the logoff.
#include "ftp/login.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/debug_log.h"
#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/engine_observer.h"
#include "ftp/exchange.h"
#include "ftp/features.h"
#include "ftp/session.h"
#include "ftp/site_address.h"
#include "ftp/tls.h"
#include "ftp/tls_login.h"
#include "ftp/transfer_mode.h"

void (*site_reset_hook)() = nullptr;

namespace {
constexpr const char* BLANKS = "\n\r\t ";
constexpr int SYST_REPLY_MAX = 127;

std::string cut(const char* text, size_t limit) {
  std::string s = text ? text : "";
  if (s.size() > limit) s.resize(limit);
  return s;
}

bool is_numeric_host(const char* host) {
  for (const char* p = host; *p; p++)
    if (!(*p >= '0' && *p <= '9') && *p != '.' && *p != ' ') return false;
  return true;
}

[[noreturn]] void stop_with_box(const char* format, int value) { engine_fatal(format, value); }

void reset_site_state() {
  site.connected = 0;
  site.control_socket = -1;
  site.transfer_type = TYPE_UNKNOWN;
  site.chosen_type = TYPE_BINARY;
  site.unattended = 0;
  site.server_kind = SK_UNKNOWN;
  site.features = ServerFeatures{};
  site.passive = settings.use_pasv_mode;
  if (site_reset_hook != nullptr) site_reset_hook();
  site.transfer_rate = 0;
  // Slot 0 is the placeholder shown until a directory has been entered.
  site.cache.reset(msg(M_HAVENT_BEEN_CONNECTED));
}

int resolve_firewall() {
  if (settings.firewall_host.empty()) {
    engine_fatal("%s", msg(M_PROXY_ISNT_SPECIFIED));
  }
  if (resolve_addresses(settings.firewall_host.c_str(), &site.remote_addresses, nullptr) != 0) {
    cc_log(msg(M_RESP_CANNOT_RESOLVE), settings.firewall_host.c_str());
    return FTP_FAILED;
  }
  site.remote_address = site.remote_addresses.front();
  return FTP_OK;
}

// A host of digits and dots: its own address, and a name for the log when
// the reverse lookup finds one.
void resolve_numeric_ipv4(const char* host) {
  debug_log("numeric address detected, looking for name\n");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = inet_addr(host);
  sockaddr_storage stored{};
  std::memcpy(&stored, &address, sizeof address);
  site.remote_addresses.assign(1, stored);
  hostent* found = gethostbyaddr(&address.sin_addr, 4, AF_INET);
  if (found == nullptr) {
    debug_log("gethostbyaddr has failed, errno=%d\n", errno);
    cc_log(msg(M_RESP_TRYING_IP), host);
  }
  debug_log("name resolution is done\n");
  if (found != nullptr) cc_log(msg(M_RESP_FOUND), found->h_name);
}

int resolve_host(const char* host) {
  cc_log("[-] ");
  cc_log(msg(M_RESP_LOOKING_UP), host);
  std::string trimmed = host;
  str_trim(trimmed, BLANKS);
  if (is_numeric_host(host)) {
    resolve_numeric_ipv4(host);
  } else if (is_ipv6_literal(trimmed.c_str())) {
    // Written as digits already; a reverse lookup of an IPv6 address would
    // mostly wait for a name server to say it knows none.
    debug_log("numeric IPv6 address, used as it is\n");
    resolve_addresses(trimmed.c_str(), &site.remote_addresses, nullptr);
  } else {
    debug_log("hostname detected, looking for number\n");
    std::string official;
    if (resolve_addresses(host, &site.remote_addresses, &official) != 0) {
      debug_log("gethostbyname has failed, errno=%d\n", errno);
      cc_log(msg(M_RESP_CANNOT_RESOLVE), host);
      return FTP_FAILED;
    }
    debug_log("name resolution is done\n");
    cc_log(msg(M_RESP_FOUND), official.empty() ? host : official.c_str());
  }
  if (site.remote_addresses.empty()) {
    cc_log(msg(M_RESP_CANNOT_RESOLVE), host);
    return FTP_FAILED;
  }
  site.remote_address = site.remote_addresses.front();
  debug_log("setup_site: remote IP is %s\n", address_text(site.remote_address).c_str());
  return FTP_OK;
}

// Tries each address of the site in turn, each bounded by `network-timeout`
// and Esc; the socket connected, or -1 with the result in *result.
int connect_any_address(int* result) {
  const int port = settings.firewall_type != FW_NONE ? settings.firewall_port : site.port;
  std::vector<sockaddr_storage> targets = site.remote_addresses;
  if (targets.empty()) targets.push_back(site.remote_address);
  *result = FTP_FAILED;
  for (sockaddr_storage target : targets) {
    set_address_port(target, static_cast<unsigned>(port));
    int sock = socket(target.ss_family, SOCK_STREAM, 0);
    if (sock < 0) {
      cc_log("%s", msg(M_RESP_NO_SOCKET));
      continue;
    }
    debug_log("socket %d has been created\n", sock);
    // With several addresses the log names the one being tried.
    cc_log(msg(M_RESP_CONNECTING), targets.size() > 1 ? address_text(target).c_str() : site.host.c_str());
    const int outcome = connect_bounded(sock, target, network_timeout_seconds());
    if (outcome == DW_OK) {
      site.remote_address = target;
      return sock;
    }
    debug_log("connect() failed; errno = %d\n", errno);
    close(sock);
    cc_log(msg(M_RESP_FAILED_TO_CONNECT), site.port);
    if (outcome == DW_ESCAPE) {
      *result = FTP_ABORTED;
      return -1;
    }
    *result = FTP_CONNECT_FAILED;
  }
  if (*result == FTP_CONNECT_FAILED && escape_pressed()) *result = FTP_ABORTED;
  return -1;
}

// Opens the TCP connection and reads the greeting.
int connect_control() {
  int result = FTP_OK;
  const int sock = connect_any_address(&result);
  if (sock < 0) return result;
  cc_log(msg(M_RESP_CONNECTED), site.port);
  debug_log("connect() has been successful\n");
  socklen_t length = sizeof site.local_address;
  getsockname(sock, reinterpret_cast<sockaddr*>(&site.local_address), &length);
  debug_log("getsockname() has completed\n");
  int on = 1;
  setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  site.control_socket = sock;
  site.control_input = ControlInput{};
  site.connected = 1;
  ++site.connections;
  result = start_implicit_tls();
  if (result != FTP_OK) return result;
  debug_log("going to read server prompt!\n");
  result = SendToServer(nullptr, nullptr, nullptr);
  if (result == FTP_OK) result = request_tls();
  if (result != FTP_OK) return result;
  if (escape_pressed()) {
    // A login given up leaves nothing open behind it.
    CloseControlConnection();
    return FTP_ABORTED;
  }
  return FTP_OK;
}

// USER and, on 3, PASS with the firewall's own credentials.
int firewall_login() {
  int cls = 0;
  int result = SendToServer(&cls, nullptr, "USER %s", site.firewall_user.c_str());
  if (result != FTP_OK) return result;
  if (cls != 2 && cls != 3) return FTP_FAILED;
  if (cls == 3) {
    result = SendToServer(&cls, nullptr, "PASS %s", site.firewall_password.c_str());
    if (result != FTP_OK) return result;
    if (cls != 2) return FTP_FAILED;
  }
  return FTP_OK;
}

int ask_firewall_credentials() {
  std::string user = cut(site.firewall_user.c_str(), 31), password;
  EngineObserver& asked = *site.observer;
  if (!asked.ask_text(msg(M_ENTER_FIREWALL_USERID), user, 32, TEXT_PLAIN) ||
      !asked.ask_text(msg(M_ENTER_FIREWALL_PASSWORD), password, 32, TEXT_SECRET)) {
    CloseControlConnection();
    return FTP_ABORTED;
  }
  site.firewall_user = user;
  site.firewall_password = password;
  return FTP_OK;
}

int firewall_dialogue() {
  if (site.firewall_user.empty()) site.firewall_user = cut(settings.firewall_login.c_str(), 31);
  if (site.firewall_password.empty()) site.firewall_password = cut(settings.firewall_password.c_str(), 31);
  const int kind = settings.firewall_type;
  if ((kind == FW_LOGIN_SITE || kind == FW_LOGIN_USERHOST) && site.firewall_password.empty()) {
    int result = ask_firewall_credentials();
    if (result != FTP_OK) return result;
  }
  switch (kind) {
    case FW_NONE:
    case FW_USERHOST:
      return FTP_OK;
    case FW_LOGIN_SITE: {
      int result = firewall_login();
      if (result != FTP_OK) return result;
      return SendToServer(nullptr, nullptr, "SITE %s", site.host.c_str());
    }
    case FW_LOGIN_USERHOST:
      return firewall_login();
    case FW_OPEN:
      return SendToServer(nullptr, nullptr, "OPEN %s", site.host.c_str());
    default:
      stop_with_box(msg(M_INCORRECT_FIREWALL), kind);
  }
}

enum LoginOutcome { LOGGED_IN, RETRY, GIVE_UP };

// USER, then PASS when asked; result in *result for GIVE_UP.
LoginOutcome user_login(int* result) {
  int cls = 0;
  const int kind = settings.firewall_type;
  if (kind == FW_LOGIN_USERHOST || kind == FW_USERHOST)
    *result = SendToServer(&cls, nullptr, "USER %s@%s", site.user.c_str(), site.host.c_str());
  else
    *result = SendToServer(&cls, nullptr, "USER %s", site.user.c_str());
  if (*result != FTP_OK) return GIVE_UP;
  if (cls == 2) return LOGGED_IN;
  if (cls == 4 || cls == 5) return RETRY;
  if (cls != 3) {
    CloseControlConnection();
    *result = FTP_FAILED;
    return GIVE_UP;
  }
  *result = SendToServer(&cls, nullptr, "PASS %s", site.password.c_str());
  if (*result != FTP_OK) return GIVE_UP;
  if (cls == 2) return LOGGED_IN;
  if (site.user == settings.anonymous_name) return RETRY;
  CloseControlConnection();
  *result = FTP_FAILED;
  return GIVE_UP;
}

// Waits login-retry seconds for a key; FTP_OK to try again.
int wait_before_retry() {
  CloseControlConnection();
  if (settings.login_retry <= 0) return FTP_ABORTED;
  cc_log(" ");
  cc_log(msg(M_RESP_RETRYING), settings.login_retry);
  int delay = settings.login_retry > 2000000 ? 2000000000 : settings.login_retry * 1000;
  if (site.observer->wait_for_key(delay) == STOP_HALT) {
    cc_log("%s", msg(M_RESP_RETRY_ABORTED));
    return FTP_ABORTED;
  }
  return FTP_OK;
}

int detect_server_kind() {
  int cls = 0;
  std::string reply;
  int result = SendToServer(&cls, &reply, "SYST");
  if (result != FTP_OK) return result;
  if (reply.size() > SYST_REPLY_MAX) reply.resize(SYST_REPLY_MAX);
  if (cls != 2) {
    site.server_kind = SK_UNIX;
    return FTP_OK;
  }
  str_lower(reply);
  site.server_kind = server_kind_from_syst(reply);
  if (site.server_kind == SK_UNKNOWN && site.observer->user_present())
    report_notice(NOTICE_INFO, msg(M_UNKNOWN_SERVER_OS), reply.c_str());
  if (reply.find("os/2") != std::string::npos) settings.use_list_options = 0;
  return FTP_OK;
}
}  // namespace

int ConnectSite(const char* host, const char* user, const char* password, int port, bool implicit_tls) {
  site.observer->enter_control_view(false);
  site.observer->redraw_screen();
  if (site.connected) CloseControlConnection();
  int result = setup_site(host, user, password, port);
  if (result != FTP_OK) return result;
  if (implicit_tls) site.tls_mode = TLS_IMPLICIT;
  result = OpenControlConnection();
  if (result != FTP_OK) return result;
  report_process_status("%s - %s", site.host.c_str(), current_dir().path);
  return FTP_OK;
}

int setup_site(const char* host, const char* user, const char* password, int port) {
  debug_log("Setup_site entered; hostname = [%s]\n", host ? host : "");
  std::string typed = cut(password, 63);
  if (typed.empty() && !site.observer->ask_text(msg(M_ENTER_PASSWORD), typed, 64, TEXT_SECRET))
    return FTP_ABORTED;
  reset_site_state();
  site.host = cut(host, SITE_HOST_MAX);
  site.user = cut(user && *user ? user : settings.anonymous_name.c_str(), SITE_USER_MAX);
  site.password = typed;
  site.port = port ? port : 21;
  site.tls_mode = tls_mode_from_setting(settings.use_tls);
  str_trim(site.host, BLANKS);
  str_trim(site.user, BLANKS);
  if (site.host.empty()) engine_fatal("empty hostname in setup_site");
  int result = settings.firewall_type != FW_NONE ? resolve_firewall() : resolve_host(host);
  if (result != FTP_OK) return result;
  site.set_up = 1;
  return FTP_OK;
}

int OpenControlConnection() {
  const int saved_view = site.observer->current_view();
  site.observer->enter_control_view(false);
  site.login_in_progress = 1;
  for (;;) {
    debug_log("begin OpenControlConnection()\n");
    CloseControlConnection();
    report_process_status(msg(M_CONNECTING), site.host.c_str());
    int result = connect_control();
    if (result != FTP_OK) return result;
    result = firewall_dialogue();
    if (result != FTP_OK) return result;
    LoginOutcome outcome = user_login(&result);
    if (outcome == GIVE_UP) return result;
    if (outcome == LOGGED_IN) break;
    result = wait_before_retry();
    if (result != FTP_OK) return result;
  }
  site.login_in_progress = 0;
  cc_log(msg(M_RESP_LOGIN), site.user.c_str(), site.host.c_str());
  int result = protect_data_connections();
  if (result == FTP_OK) result = detect_server_kind();
  if (result != FTP_OK) return result;
  if (site.server_kind == SK_OS2) site.passive = 0;
  result = SetTransferMode(site.chosen_type);
  if (result == FTP_OK) result = ask_features();
  if (result != FTP_OK) return result;
  site.observer->set_view(saved_view);
  site.observer->redraw_screen();
  debug_log("OpenControlConnection -- success\n");
  return FTP_OK;
}

void DisconnectSite() {
  if (!site.set_up) return;
  report_status(msg(M_DISCONNECTING), site.host.c_str());
  SendToServer(nullptr, nullptr, "QUIT");
  CloseControlConnection();
}
