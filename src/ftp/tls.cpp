// The OpenSSL side of TLS: the context, the bounded handshake and what the
// server's certificate says.
#include "ftp/tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "config/debug_log.h"
#include "ftp/session.h"
#include "ftp/site_address.h"
#include "util/clock.h"

namespace {

// Bounds what a server that sends ticket after ticket can make us keep.
constexpr size_t TICKETS_KEPT = 8;
// A data connection reads ahead into a buffer this big: one read of the
// socket takes many records, where record by record it takes two (header,
// then body) for each 16 KiB.
constexpr size_t DATA_READ_AHEAD = 256 * 1024;

// Every connection's SSL object carries the session it belongs to, so that
// the tickets go to that session.
int keep_ticket(SSL* ssl, SSL_SESSION* session) {
  Session& s = *static_cast<Session*>(SSL_get_app_data(ssl));
  if (s.tls_tickets.size() >= TICKETS_KEPT) {
    SSL_SESSION_free(s.tls_tickets.front());
    s.tls_tickets.erase(s.tls_tickets.begin());
  }
  s.tls_tickets.push_back(session);
  return 1;  // the reference is ours now
}

// A ticket not used before, else the control connection's session.
SSL_SESSION* session_to_resume(Session& s, SSL* control) {
  while (!s.tls_tickets.empty()) {
    SSL_SESSION* ticket = s.tls_tickets.back();
    s.tls_tickets.pop_back();
    if (SSL_SESSION_is_resumable(ticket)) return ticket;
    SSL_SESSION_free(ticket);
  }
  return SSL_get1_session(control);
}

// The context is made on first use and lives as long as the run's s.
SSL_CTX* context(Session& s) {
  if (s.tls_context) return s.tls_context;
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // Verification failures are decided after the handshake, with the user.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  SSL_CTX_set_default_verify_paths(ctx);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  SSL_CTX_sess_set_new_cb(ctx, keep_ticket);
  s.tls_context = ctx;
  return ctx;
}

bool is_ip_address(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

void expect_host(SSL* ssl, const std::string& host) {
  if (is_ip_address(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    return;
  }
  SSL_set_tlsext_host_name(ssl, host.c_str());
  SSL_set1_host(ssl, host.c_str());
}

std::string last_error_text() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "connection closed";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// SSL_connect on a non-blocking socket, waiting for it in poll().
int connect_until(SSL* ssl, int fd, double deadline, std::string* reason) {
  for (;;) {
    const int got = SSL_connect(ssl);
    if (got == 1) return TLS_STARTED;
    const int error = SSL_get_error(ssl, got);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
      *reason = last_error_text();
      return TLS_HANDSHAKE_FAILED;
    }
    const double left = deadline - monotonic_seconds();
    if (left <= 0) {
      *reason = "timed out";
      return TLS_TIMED_OUT;
    }
    pollfd wait{fd, static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    if (poll(&wait, 1, static_cast<int>(left * 1000) + 1) < 0 && errno != EINTR) {
      *reason = "poll failed";
      return TLS_HANDSHAKE_FAILED;
    }
  }
}

std::string name_text(X509_NAME* name) {
  if (!name) return "";
  std::unique_ptr<char, void (*)(void*)> text(X509_NAME_oneline(name, nullptr, 0),
                                              [](void* p) { OPENSSL_free(p); });
  return text ? text.get() : "";
}

std::string time_text(const ASN1_TIME* when) {
  BIO* out = BIO_new(BIO_s_mem());
  if (!out) return "";
  ASN1_TIME_print(out, when);
  char* data = nullptr;
  const long length = BIO_get_mem_data(out, &data);
  std::string text(data ? data : "", data ? static_cast<size_t>(length) : 0);
  BIO_free(out);
  return text;
}

std::string fingerprint_of(X509* cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (!X509_digest(cert, EVP_sha256(), digest, &length)) return "";
  std::string text;
  char byte[4];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(byte, sizeof byte, i ? ":%02X" : "%02X", digest[i]);
    text += byte;
  }
  return text;
}

}  // namespace

int tls_mode_from_setting(const std::string& value) {
  if (strcasecmp(value.c_str(), "auto") == 0) return TLS_AUTO;
  for (const char* word : {"yes", "on", "1"})
    if (strcasecmp(value.c_str(), word) == 0) return TLS_REQUIRED;
  return TLS_OFF;
}

int tls_handshake(Session& s, int fd, const std::string& host, ssl_st* resume, int timeout, ssl_st** tls,
                  std::string* reason) {
  *tls = nullptr;
  SSL_CTX* ctx = context(s);
  SSL* ssl = ctx ? SSL_new(ctx) : nullptr;
  if (ssl) SSL_set_app_data(ssl, &s);
  if (!ssl || SSL_set_fd(ssl, fd) != 1) {
    if (ssl) SSL_free(ssl);
    *reason = last_error_text();
    return TLS_HANDSHAKE_FAILED;
  }
  expect_host(ssl, host);
  if (resume) {
    // Only data connections: a control connection's reply must never sit
    // unread in a buffer that waiting on the socket does not see.
    SSL_set_read_ahead(ssl, 1);
    SSL_set_default_read_buffer_len(ssl, DATA_READ_AHEAD);
    SSL_SESSION* session = session_to_resume(s, resume);
    if (session) {
      SSL_set_session(ssl, session);
      SSL_SESSION_free(session);
    }
  }
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const int outcome = connect_until(ssl, fd, deadline_after(timeout), reason);
  fcntl(fd, F_SETFL, flags);
  if (outcome != TLS_STARTED) {
    SSL_free(ssl);
    return outcome;
  }
  debug_log("TLS started: %s, resumed %d\n", SSL_get_version(ssl), SSL_session_reused(ssl));
  *tls = ssl;
  return TLS_STARTED;
}

void tls_forget_tickets(Session& s) {
  for (SSL_SESSION* ticket : s.tls_tickets) SSL_SESSION_free(ticket);
  s.tls_tickets.clear();
}

const char* tls_version(ssl_st* tls) { return tls ? SSL_get_version(tls) : ""; }

bool tls_resumed(ssl_st* tls) { return tls && SSL_session_reused(tls) == 1; }

bool tls_same_certificate(ssl_st* a, ssl_st* b) {
  X509* first = SSL_get0_peer_certificate(a);
  X509* second = SSL_get0_peer_certificate(b);
  return first && second && X509_cmp(first, second) == 0;
}

CertificateInfo certificate_info(ssl_st* tls) {
  CertificateInfo info;
  X509* cert = SSL_get0_peer_certificate(tls);
  if (!cert) {
    info.problem = "no certificate";
    return info;
  }
  const long result = SSL_get_verify_result(tls);
  info.verified = result == X509_V_OK;
  if (!info.verified) info.problem = X509_verify_cert_error_string(result);
  info.subject = name_text(X509_get_subject_name(cert));
  info.issuer = name_text(X509_get_issuer_name(cert));
  info.not_before = time_text(X509_get0_notBefore(cert));
  info.not_after = time_text(X509_get0_notAfter(cert));
  info.fingerprint = fingerprint_of(cert);
  return info;
}
