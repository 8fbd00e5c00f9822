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
#include <utility>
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
#include "ftp/site_memory.h"
#include "ftp/tls.h"
#include "ftp/tls_login.h"
#include "ftp/transfer_mode.h"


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

[[noreturn]] void stop_with_box(Session& s, const char* format, int value) { engine_fatal(s, format, value); }

// A new site starts from a new session: nothing the last site set or
// taught is carried over by accident (what a site taught is recalled when
// the user comes back to it). Kept: who is told, the session's tag and the
// TLS context made for the run.
void reset_site_state(Session& s) {
  remember_site(s);
  tls_forget_tickets(s);
  Session fresh;
  fresh.observer = s.observer;
  fresh.tag = s.tag;
  fresh.tls_context = s.tls_context;
  fresh.passive = thread_settings().use_pasv_mode;
  s = std::move(fresh);
  s.observer->site_reset();
  // Slot 0 is the placeholder shown until a directory has been entered.
  s.cache.reset(msg(M_HAVENT_BEEN_CONNECTED));
}

FtpResult resolve_firewall(Session& s) {
  if (thread_settings().firewall_host.empty()) {
    engine_fatal(s, "%s", msg(M_PROXY_ISNT_SPECIFIED));
  }
  if (resolve_addresses(thread_settings().firewall_host.c_str(), &s.remote_addresses, nullptr) != 0) {
    cc_log(s, msg(M_RESP_CANNOT_RESOLVE), thread_settings().firewall_host.c_str());
    return FTP_FAILED;
  }
  s.remote_address = s.remote_addresses.front();
  return FTP_OK;
}

// A host of digits and dots: its own address, and a name for the log when
// the reverse lookup finds one.
void resolve_numeric_ipv4(Session& s, const char* host) {
  debug_log("numeric address detected, looking for name\n");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = inet_addr(host);
  sockaddr_storage stored{};
  std::memcpy(&stored, &address, sizeof address);
  s.remote_addresses.assign(1, stored);
  hostent* found = gethostbyaddr(&address.sin_addr, 4, AF_INET);
  if (found == nullptr) {
    debug_log("gethostbyaddr has failed, errno=%d\n", errno);
    cc_log(s, msg(M_RESP_TRYING_IP), host);
  }
  debug_log("name resolution is done\n");
  if (found != nullptr) cc_log(s, msg(M_RESP_FOUND), found->h_name);
}

FtpResult resolve_host(Session& s, const char* host) {
  cc_log(s, "[-] ");
  cc_log(s, msg(M_RESP_LOOKING_UP), host);
  std::string trimmed = host;
  str_trim(trimmed, BLANKS);
  if (is_numeric_host(host)) {
    resolve_numeric_ipv4(s, host);
  } else if (is_ipv6_literal(trimmed.c_str())) {
    // Written as digits already; a reverse lookup of an IPv6 address would
    // mostly wait for a name server to say it knows none.
    debug_log("numeric IPv6 address, used as it is\n");
    resolve_addresses(trimmed.c_str(), &s.remote_addresses, nullptr);
  } else {
    debug_log("hostname detected, looking for number\n");
    std::string official;
    if (resolve_addresses(host, &s.remote_addresses, &official) != 0) {
      debug_log("gethostbyname has failed, errno=%d\n", errno);
      cc_log(s, msg(M_RESP_CANNOT_RESOLVE), host);
      return FTP_FAILED;
    }
    debug_log("name resolution is done\n");
    cc_log(s, msg(M_RESP_FOUND), official.empty() ? host : official.c_str());
  }
  if (s.remote_addresses.empty()) {
    cc_log(s, msg(M_RESP_CANNOT_RESOLVE), host);
    return FTP_FAILED;
  }
  s.remote_address = s.remote_addresses.front();
  debug_log("setup_site: remote IP is %s\n", address_text(s.remote_address).c_str());
  return FTP_OK;
}

// Tries each address of the site in turn, each bounded by `network-timeout`
// and Esc; the socket connected, or -1 with the result in *result.
int connect_any_address(Session& s, FtpResult* result) {
  const int port = thread_settings().firewall_type != FW_NONE ? thread_settings().firewall_port : s.port;
  std::vector<sockaddr_storage> targets = s.remote_addresses;
  if (targets.empty()) targets.push_back(s.remote_address);
  *result = FTP_FAILED;
  for (sockaddr_storage target : targets) {
    set_address_port(target, static_cast<unsigned>(port));
    int sock = socket(target.ss_family, SOCK_STREAM, 0);
    if (sock < 0) {
      cc_log(s, "%s", msg(M_RESP_NO_SOCKET));
      continue;
    }
    debug_log("socket %d has been created\n", sock);
    // With several addresses the log names the one being tried.
    cc_log(s, msg(M_RESP_CONNECTING), targets.size() > 1 ? address_text(target).c_str() : s.host.c_str());
    const int outcome = connect_bounded(s, sock, target, network_timeout_seconds());
    if (outcome == DW_OK) {
      s.remote_address = target;
      return sock;
    }
    debug_log("connect() failed; errno = %d\n", errno);
    close(sock);
    cc_log(s, msg(M_RESP_FAILED_TO_CONNECT), s.port);
    if (outcome == DW_ESCAPE) {
      *result = FTP_ABORTED;
      return -1;
    }
    *result = FTP_CONNECT_FAILED;
  }
  if (*result == FTP_CONNECT_FAILED && escape_pressed(s)) *result = FTP_ABORTED;
  return -1;
}

// Opens the TCP connection and reads the greeting.
FtpResult connect_control(Session& s) {
  FtpResult result = FTP_OK;
  const int sock = connect_any_address(s, &result);
  if (sock < 0) return result;
  cc_log(s, msg(M_RESP_CONNECTED), s.port);
  debug_log("connect() has been successful\n");
  socklen_t length = sizeof s.local_address;
  getsockname(sock, reinterpret_cast<sockaddr*>(&s.local_address), &length);
  debug_log("getsockname() has completed\n");
  int on = 1;
  setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  s.control_socket = sock;
  s.control_input = ControlInput{};
  s.connected = 1;
  ++s.connections;
  result = start_implicit_tls(s);
  if (result != FTP_OK) return result;
  debug_log("going to read server prompt!\n");
  result = SendToServer(s, nullptr, nullptr, nullptr);
  if (result == FTP_OK) result = request_tls(s);
  if (result != FTP_OK) return result;
  if (escape_pressed(s)) {
    // A login given up leaves nothing open behind it.
    CloseControlConnection(s);
    return FTP_ABORTED;
  }
  return FTP_OK;
}

// USER and, on 3, PASS with the firewall's own credentials.
FtpResult firewall_login(Session& s) {
  int cls = 0;
  FtpResult result = SendToServer(s, &cls, nullptr, "USER %s", s.firewall_user.c_str());
  if (result != FTP_OK) return result;
  if (cls != 2 && cls != 3) return FTP_FAILED;
  if (cls == 3) {
    result = SendToServer(s, &cls, nullptr, "PASS %s", s.firewall_password.c_str());
    if (result != FTP_OK) return result;
    if (cls != 2) return FTP_FAILED;
  }
  return FTP_OK;
}

FtpResult ask_firewall_credentials(Session& s) {
  std::string user = cut(s.firewall_user.c_str(), 31), password;
  EngineObserver& asked = *s.observer;
  if (!asked.ask_text(msg(M_ENTER_FIREWALL_USERID), user, 32, TEXT_PLAIN) ||
      !asked.ask_text(msg(M_ENTER_FIREWALL_PASSWORD), password, 32, TEXT_SECRET)) {
    CloseControlConnection(s);
    return FTP_ABORTED;
  }
  s.firewall_user = user;
  s.firewall_password = password;
  return FTP_OK;
}

FtpResult firewall_dialogue(Session& s) {
  if (s.firewall_user.empty()) s.firewall_user = cut(thread_settings().firewall_login.c_str(), 31);
  if (s.firewall_password.empty()) s.firewall_password = cut(thread_settings().firewall_password.c_str(), 31);
  const int kind = thread_settings().firewall_type;
  if ((kind == FW_LOGIN_SITE || kind == FW_LOGIN_USERHOST) && s.firewall_password.empty()) {
    FtpResult result = ask_firewall_credentials(s);
    if (result != FTP_OK) return result;
  }
  switch (kind) {
    case FW_NONE:
    case FW_USERHOST:
      return FTP_OK;
    case FW_LOGIN_SITE: {
      FtpResult result = firewall_login(s);
      if (result != FTP_OK) return result;
      return SendToServer(s, nullptr, nullptr, "SITE %s", s.host.c_str());
    }
    case FW_LOGIN_USERHOST:
      return firewall_login(s);
    case FW_OPEN:
      return SendToServer(s, nullptr, nullptr, "OPEN %s", s.host.c_str());
    default:
      stop_with_box(s, msg(M_INCORRECT_FIREWALL), kind);
  }
}

enum LoginOutcome { LOGGED_IN, RETRY, GIVE_UP };

// USER, then PASS when asked; result in *result for GIVE_UP.
LoginOutcome user_login(Session& s, FtpResult* result) {
  int cls = 0;
  const int kind = thread_settings().firewall_type;
  if (kind == FW_LOGIN_USERHOST || kind == FW_USERHOST)
    *result = SendToServer(s, &cls, nullptr, "USER %s@%s", s.user.c_str(), s.host.c_str());
  else
    *result = SendToServer(s, &cls, nullptr, "USER %s", s.user.c_str());
  if (*result != FTP_OK) return GIVE_UP;
  if (cls == 2) return LOGGED_IN;
  if (cls == 4 || cls == 5) return RETRY;
  if (cls != 3) {
    CloseControlConnection(s);
    *result = FTP_FAILED;
    return GIVE_UP;
  }
  *result = SendToServer(s, &cls, nullptr, "PASS %s", s.password.c_str());
  if (*result != FTP_OK) return GIVE_UP;
  if (cls == 2) return LOGGED_IN;
  if (s.user == thread_settings().anonymous_name) return RETRY;
  CloseControlConnection(s);
  *result = FTP_FAILED;
  return GIVE_UP;
}

// Waits login-retry seconds for a key; FTP_OK to try again.
FtpResult wait_before_retry(Session& s) {
  CloseControlConnection(s);
  if (thread_settings().login_retry <= 0) return FTP_ABORTED;
  cc_log(s, " ");
  cc_log(s, "%s", count_text(M_RESP_RETRYING, M_RESP_RETRYING1, thread_settings().login_retry).c_str());
  int delay = thread_settings().login_retry > 2000000 ? 2000000000 : thread_settings().login_retry * 1000;
  if (s.observer->wait_for_key(delay) == STOP_HALT) {
    cc_log(s, "%s", msg(M_RESP_RETRY_ABORTED));
    return FTP_ABORTED;
  }
  return FTP_OK;
}

FtpResult detect_server_kind(Session& s) {
  int cls = 0;
  std::string reply;
  FtpResult result = SendToServer(s, &cls, &reply, "SYST");
  if (result != FTP_OK) return result;
  if (reply.size() > SYST_REPLY_MAX) reply.resize(SYST_REPLY_MAX);
  if (cls != 2) {
    s.server_kind = SK_UNIX;
    return FTP_OK;
  }
  str_lower(reply);
  s.server_kind = server_kind_from_syst(reply);
  if (s.server_kind == SK_UNKNOWN && s.observer->user_present())
    report_notice(s, NOTICE_INFO, msg(M_UNKNOWN_SERVER_OS), reply.c_str());
  if (reply.find("os/2") != std::string::npos) s.list_options_refused = true;
  return FTP_OK;
}
}  // namespace

FtpResult ConnectSite(Session& s, const char* host, const char* user, const char* password, int port,
                      bool implicit_tls) {
  s.observer->site_connecting();
  if (s.connected) CloseControlConnection(s);
  FtpResult result = setup_site(s, host, user, password, port);
  if (result != FTP_OK) return result;
  if (implicit_tls) s.tls_mode = TLS_IMPLICIT;
  result = OpenControlConnection(s);
  if (result != FTP_OK) return result;
  report_process_status(s, "%s - %s", s.host.c_str(), s.cache.current().path);
  return FTP_OK;
}

FtpResult setup_site(Session& s, const char* host, const char* user, const char* password, int port) {
  debug_log("Setup_site entered; hostname = [%s]\n", host ? host : "");
  std::string typed = cut(password, 63);
  if (typed.empty() && !s.observer->ask_text(msg(M_ENTER_PASSWORD), typed, 64, TEXT_SECRET))
    return FTP_ABORTED;
  reset_site_state(s);
  s.host = cut(host, SITE_HOST_MAX);
  s.user = cut(user && *user ? user : thread_settings().anonymous_name.c_str(), SITE_USER_MAX);
  s.password = typed;
  s.port = port ? port : 21;
  s.tls_mode = tls_mode_from_setting(thread_settings().use_tls);
  str_trim(s.host, BLANKS);
  str_trim(s.user, BLANKS);
  if (s.host.empty()) engine_fatal(s, "empty hostname in setup_site");
  recall_site(s);
  FtpResult result = thread_settings().firewall_type != FW_NONE ? resolve_firewall(s) : resolve_host(s, host);
  if (result != FTP_OK) return result;
  s.set_up = 1;
  return FTP_OK;
}

namespace {

// The login itself; OpenControlConnection marks it under way around it.
FtpResult open_and_log_in(Session& s) {
  for (;;) {
    debug_log("begin OpenControlConnection(s)\n");
    CloseControlConnection(s);
    report_process_status(s, msg(M_CONNECTING), s.host.c_str());
    FtpResult result = connect_control(s);
    if (result != FTP_OK) return result;
    result = firewall_dialogue(s);
    if (result != FTP_OK) return result;
    LoginOutcome outcome = user_login(s, &result);
    if (outcome == GIVE_UP) return result;
    if (outcome == LOGGED_IN) break;
    result = wait_before_retry(s);
    if (result != FTP_OK) return result;
  }
  cc_log(s, msg(M_RESP_LOGIN), s.user.c_str(), s.host.c_str());
  // The steps after the password are still the login: a connection lost
  // here fails it, as at USER, instead of logging in again from inside this
  // login (a server that drops every SYST would have no end of them).
  FtpResult result = protect_data_connections(s);
  if (result == FTP_OK) result = detect_server_kind(s);
  if (result != FTP_OK) return result;
  if (s.server_kind == SK_OS2) s.passive = 0;
  result = SetTransferMode(s, s.chosen_type);
  if (result == FTP_OK) result = ask_features(s);
  return result;
}

}  // namespace

FtpResult OpenControlConnection(Session& s) {
  s.observer->login_started();
  s.login_in_progress = 1;
  const FtpResult result = open_and_log_in(s);
  // On every way out: a login that failed is not under way any more, and
  // the next command logs in again.
  s.login_in_progress = 0;
  s.observer->login_ended(result == FTP_OK);
  if (result != FTP_OK) return result;
  debug_log("OpenControlConnection -- success\n");
  return FTP_OK;
}

void DisconnectSite(Session& s) {
  if (!s.set_up) return;
  report_status(s, msg(M_DISCONNECTING), s.host.c_str());
  SendToServer(s, nullptr, nullptr, "QUIT");
  CloseControlConnection(s);
}
