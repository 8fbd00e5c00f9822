/*
 * Tests Conn over socket pairs. A plain socket passes bytes unchanged, and the peer's close reads
 * as a clean end. A server thread with a freshly made self-signed certificate checks the
 * handshake, the certificate details and whether the end is unclean, with and without the server's
 * close_notify. A peer that never answers must make the handshake time out.
 */
#include "ftp/conn.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <csignal>
#include <unistd.h>

#include <string>
#include <thread>

#include "ftp/session.h"
#include "ftp/tls.h"
#include "panels/browsing_session.h"

namespace {

// A server end with a fresh self-signed certificate, on one end of a socket pair.
struct TlsServer {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL* ssl = nullptr;

  TlsServer() {
    // The certificate is valid for one hour and is its own issuer, so the client cannot verify it.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    X509_sign(cert, key, EVP_sha256());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    // The context holds its own references, so the local ones are freed here.
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  ~TlsServer() {
    if (ssl) SSL_free(ssl);
    SSL_CTX_free(ctx);
  }
  // Accepts, sends text, and ends TLS properly or just drops the connection.
  void serve(int fd, const std::string& text, bool shutdown) {
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    // A failed handshake writes nothing; the client side's assertion reports it.
    if (SSL_accept(ssl) != 1) return;
    SSL_write(ssl, text.data(), static_cast<int>(text.size()));
    if (shutdown) SSL_shutdown(ssl);
    ::shutdown(fd, SHUT_RDWR);
  }
};

// The site keeps the server's tickets until its connection closes and the
// context for the whole run; a test ends both, so nothing outlives it.
struct SiteTlsCleanup {
  ~SiteTlsCleanup() {
    tls_forget_tickets(site);
    SSL_CTX_free(site.tls_context);
    site.tls_context = nullptr;
  }
};

std::string read_all(Conn& conn) {
  std::string text;
  char buffer[64];
  ssize_t got;
  while ((got = conn_read(conn, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

}  // namespace

TEST(Conn, PlainSocketReadsAndWritesAsItIs) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // A null tls sends the calls straight to the socket.
  Conn conn{pair[0], nullptr};
  EXPECT_EQ(conn_send(conn, "RETR x\r\n", 8, false), 8);
  char got[16] = {};
  EXPECT_EQ(read(pair[1], got, sizeof got), 8);
  EXPECT_STREQ(got, "RETR x\r\n");
  EXPECT_FALSE(conn_buffered(conn));
  close(pair[1]);
  EXPECT_EQ(read_all(conn), "");
  EXPECT_FALSE(conn.unclean_end);
  conn_close(conn);
  EXPECT_EQ(conn.fd, -1);
}

TEST(Conn, TlsEndWithAndWithoutShutdown) {
  signal(SIGPIPE, SIG_IGN);  // as the program runs: a closed peer is an error, not an end
  SiteTlsCleanup cleanup;
  for (bool shutdown : {true, false}) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    TlsServer server;
    std::thread serving([&] { server.serve(pair[1], "226 data\r\n", shutdown); });
    Conn conn{pair[0], nullptr};
    std::string reason;
    // Five seconds is the handshake's timeout.
    ASSERT_EQ(tls_handshake(site, conn.fd, "localhost", nullptr, 5, &conn.tls, &reason), TLS_STARTED) << reason;
    const CertificateInfo info = certificate_info(conn.tls);
    EXPECT_FALSE(info.verified);  // self-signed
    // A 32-byte digest takes three characters per byte, less one.
    EXPECT_EQ(info.fingerprint.size(), 32u * 3 - 1);
    EXPECT_NE(info.subject.find("localhost"), std::string::npos);
    EXPECT_EQ(read_all(conn), "226 data\r\n");
    // unclean_end must be set only when the server dropped the connection without close_notify.
    EXPECT_EQ(conn.unclean_end, !shutdown) << shutdown;
    serving.join();
    conn_close(conn);
    close(pair[1]);
  }
}

TEST(Conn, SilentPeerCannotHoldTheHandshake) {
  SiteTlsCleanup cleanup;
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ssl_st* tls = nullptr;
  std::string reason;
  // The peer sends nothing, so a one-second timeout must end the handshake and leave tls null.
  EXPECT_EQ(tls_handshake(site, pair[0], "localhost", nullptr, 1, &tls, &reason), TLS_TIMED_OUT);
  EXPECT_EQ(tls, nullptr);
  close(pair[0]);
  close(pair[1]);
}
