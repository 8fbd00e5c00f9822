// One connection to the server, whatever carries it: a plain socket or a
// TLS session over it. The exchange and the transfer engine read and write
// only through these, so TLS changes nothing above this layer.
#pragma once

struct Session;
#include <sys/types.h>

#include <cstddef>

struct ssl_st;

struct Conn {
  int fd = -1;
  ssl_st* tls = nullptr;  // null: the socket is used as it is
  // Set when the server closed without ending TLS: the end conn_read
  // reported may have cut the data short.
  bool unclean_end = false;
};

// Like read(): bytes read, 0 at the end (see unclean_end), -1 with errno set (EAGAIN when a
// non-blocking TLS session needs more bytes before it has data to give).
ssize_t conn_read(Conn& conn, void* buffer, std::size_t length);
// Like send() with MSG_NOSIGNAL, and MSG_DONTWAIT when nowait. A TLS write
// that could not go on must be repeated with the same bytes.
ssize_t conn_send(Conn& conn, const void* buffer, std::size_t length, bool nowait);
// True when bytes are already decrypted and waiting: readable at once,
// although the socket itself may not be.
bool conn_buffered(const Conn& conn);
// After the last byte sent: under TLS, the close_notify, the sending side
// closed, and what the server still sends read and dropped until it closes
// (at most timeout seconds). A socket closed with unread bytes (TLS 1.3
// session tickets) is reset, and the server loses what it had not read yet.
void conn_end_sending(Session& s, Conn& conn, int timeout);
// Ends TLS politely when it is on, then closes the socket.
void conn_close(Conn& conn);
