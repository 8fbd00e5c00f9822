// TLS for the control and data connections (OpenSSL), kept behind Conn.
#pragma once

struct Session;
#include <string>

struct ssl_st;

// How a site's connections are secured.
enum TlsMode : int {
  TLS_OFF = 0,       // plain FTP
  TLS_AUTO = 1,      // AUTH TLS; a server that refuses it is used in clear
  TLS_REQUIRED = 2,  // AUTH TLS; a server that refuses it is left before the login
  TLS_IMPLICIT = 3,  // TLS from the first byte (ftps://)
};

// The `use-TLS` setting: "auto", "yes" (or on/1) and anything else is off.
int tls_mode_from_setting(const std::string& value);

// Results of tls_handshake.
enum TlsStart : int {
  TLS_STARTED = 0,
  TLS_HANDSHAKE_FAILED = 1,
  TLS_TIMED_OUT = 2,
};

// Starts TLS as the client on the connected socket fd, bounded by timeout
// seconds. host is what the certificate must name; resume, when given, is
// the control connection whose session a data connection takes up: by a
// ticket not used before, else by the control connection's own session.
// *tls receives the session on TLS_STARTED; *reason a short text otherwise.
int tls_handshake(Session& s, int fd, const std::string& host, ssl_st* resume, int timeout, ssl_st** tls,
                  std::string* reason);

// Drops the tickets kept for data connections (the connection closed).
void tls_forget_tickets(Session& s);

// "TLSv1.3" and the like: a static string of the TLS library, or "".
const char* tls_version(ssl_st* tls);
// Whether the session was taken up from the one offered.
bool tls_resumed(ssl_st* tls);
// Whether both sessions show the same server certificate.
bool tls_same_certificate(ssl_st* a, ssl_st* b);

// The server's certificate as shown to the user.
struct CertificateInfo {
  bool verified = false;  // trusted by the system store and naming host
  std::string problem;    // why not, when not verified
  std::string subject, issuer, not_before, not_after;
  std::string fingerprint;  // SHA-256, "AB:CD:..."
};
CertificateInfo certificate_info(ssl_st* tls);
