// One control connection and its state; the engine works on the session it is given.
#pragma once
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <vector>

#include "ftp/engine_observer.h"
#include "ftp/features.h"
#include "ftp/ftp_result.h"
#include "ftp/remote_dir.h"

// Decided from the SYST reply; selects the listing reader.
enum ServerKind : int {
  SK_UNKNOWN = 0,
  SK_UNIX = 1,
  SK_OS2 = 2,
  SK_NT_UNIX = 3,  // Windows NT listing in Unix style
  SK_WFTPD = 4,
  SK_OS2_NEOLOGIC = 5,
  SK_POWERWEB = 6,
  SK_WINDOWS_NT = 7,
  SK_WORLDGROUP = 8,
  SK_UNISYS = 9,
};

// The `firewall-type` setting.
enum FirewallKind : int {
  FW_NONE = 0,
  FW_LOGIN_SITE = 1,      // firewall login, then SITE host
  FW_LOGIN_USERHOST = 2,  // firewall login, then USER user@host
  FW_USERHOST = 3,        // USER user@host, no firewall login
  FW_OPEN = 4,            // OPEN host
};

constexpr int TYPE_UNKNOWN = -1, TYPE_BINARY = 1, TYPE_ASCII = 2;
constexpr int SITE_HOST_MAX = 127, SITE_USER_MAX = 31, SITE_PASSWORD_MAX = 31;

struct ssl_st;
struct ssl_ctx_st;
struct ssl_session_st;
// Bytes read from the control connection and not yet taken as reply lines:
// one read takes whatever has arrived, the reply reader goes byte by byte.
struct ControlInput {
  std::string bytes;
  std::size_t at = 0;  // the next byte to take
};

constexpr int QUEUE_TAG_BASE = 100;

// A name one thread sets and another reads: one of the TLS library's
// static strings, swapped whole, so that nothing is freed under a reader.
class SharedName {
 public:
  SharedName() = default;
  SharedName(const SharedName& other) : name_(other.get()) {}
  SharedName& operator=(const SharedName& other) {
    set(other.get());
    return *this;
  }
  const char* get() const { return name_.load(std::memory_order_acquire); }
  void set(const char* name) { name_.store(name, std::memory_order_release); }
  void clear() { set(""); }
  bool empty() const { return *get() == '\0'; }

 private:
  std::atomic<const char*> name_{""};
};

struct Session {
  // Told what the engine does and asked what it needs to know; set at
  // start-up to the screen's, never null.
  EngineObserver* observer = &silent_observer;
  // 0 the browsing session; a batch's extra sessions are 1, 2, ... and tag
  // their lines in the control-connection log "[2] "; the queue's are
  // QUEUE_TAG_BASE and on, "[Q1] ".
  int tag = 0;
  int connected = 0;
  unsigned connections = 0;  // control connections opened so far
  // Control connections the server ended (closed or reset) while a reply
  // was awaited or a command sent; those Tarn closed itself are not counted.
  unsigned server_closes = 0;
  int set_up = 0;
  int control_socket = -1;
  ssl_st* control_tls = nullptr;      // TLS over control_socket, when on
  int tls_mode = 0;                   // TlsMode of this site
  int protect_data = 0;               // PROT P accepted: data connections in TLS
  // Shown in the control view while the control connection is encrypted;
  // the screen reads it while the thread of a batch may be logging in again.
  SharedName tls_version;
  // The unverified certificate the user let in for this site: another
  // connection of the same site showing it is not asked about again.
  std::string accepted_fingerprint;
  ssl_ctx_st* tls_context = nullptr;  // made on first use, kept for the run
  // Sessions the server offered for taking up, newest last: under TLS 1.3 a
  // ticket is good for one data connection only.
  std::vector<ssl_session_st*> tls_tickets;
  ControlInput control_input;
  // The reply read last: its last line, and its lines first to last (the
  // first ones up to a bound, and the last).
  std::string reply_line;
  std::vector<std::string> reply_lines;
  // Set when the user gave up waiting for a reply: the exchange then ends
  // without reconnecting.
  bool reply_abandoned = false;
  // The server refused LIST with options (or never takes them): this
  // session lists without them until the user switches them on again.
  bool list_options_refused = false;
  int transfer_type = TYPE_UNKNOWN;
  // The type last asked for on this site: every login of it sets it again,
  // so that a reconnection does not fall back to binary unseen.
  int chosen_type = TYPE_BINARY;
  int unattended = 0;
  std::string host, user, password;
  int port = 21;
  int server_kind = SK_UNKNOWN;
  ServerFeatures features;  // asked at every login
  // An MLSD listing failed on this site: it lists with LIST from then on.
  bool mlsd_refused = false;
  // Set around an exchange nobody asked to see (a keepalive NOOP): its lines
  // go to the debug log, not to the control-connection log.
  bool quiet = false;
  // When the keepalive NOOP still owed its reply was sent (monotonic ms);
  // 0: none is owed.
  long long noop_sent_ms = 0;
  int passive = 0;
  // The control connection (its number in `connections`) on which a
  // passive command last worked, and whether that was EPSV: on it the
  // passive command and the transfer command go out in one packet.
  unsigned passive_proven = 0;
  bool passive_extended = false;
  // A server that lost track of commands sent together: one at a time from
  // then on.
  bool pipelining_refused = false;
  // A directory refused when entered together with other commands (which
  // then cost a new login): this session enters directories alone.
  bool enter_alone = false;
  int login_in_progress = 0;  // a lost connection is then not logged in to again
  std::string firewall_user, firewall_password;  // what the firewall login uses
  // The server's addresses, or the firewall's, tried in turn at every
  // connect; the control connection goes to one of them.
  std::vector<sockaddr_storage> remote_addresses;
  sockaddr_storage remote_address{};
  sockaddr_storage local_address{};  // our end of the control connection, for PORT and EPRT
  std::string server_dir;  // where the server is, when known (ftp/server_dir.h)
  // Where the server was when the connection was lost (empty: not known):
  // the reconnection goes back there, which may be a directory the panel
  // is entering and not yet showing.
  std::string restore_dir;
  DirCache cache;  // the listings of this site, one of them shown
  double transfer_rate = 0;
};

