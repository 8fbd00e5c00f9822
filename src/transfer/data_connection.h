// Setting up the data connection of one transfer: passive (PASV, then we
// connect) or active (we listen, PORT, then the server connects).
#pragma once
#include <netinet/in.h>

#include <string>

// Results of the bounded waits below.
enum DataWait : int {
  DW_OK = 0,
  DW_FAILED = 1,     // refused, or the call failed
  DW_TIMED_OUT = 2,  // `network-timeout` passed
  DW_ESCAPE = 4,     // the user pressed Esc
};

// Reads the six numbers of a PASV reply ("227 ... (h1,h2,h3,h4,p1,p2)").
// Returns 0 with the address bytes in network order and the port, or 2 for
// a reply that does not hold them in that form.
int parse_pasv_reply(const std::string& reply, unsigned char address[4], unsigned* port);

// The far end of the control connection: the only host we exchange data with.
in_addr control_peer_address();

// Waits up to seconds for fd to become readable (or writable); the result
// of select(): 1 ready, 0 timed out, -1 error.
int wait_socket(int fd, bool for_write, double seconds);

// Connects sock to address:port, giving up after timeout seconds or on Esc.
// sock stays blocking afterwards.
int connect_bounded(int sock, in_addr address, unsigned port, int timeout);

// Binds sock to any local address and a free port, listens on it and gives
// the port. Returns 0, or 2 after logging what failed.
int open_listener(int sock, unsigned* port);

// Waits for a connection from peer on the listening socket; connections from
// any other address are closed and the wait goes on. Bounded by timeout
// seconds and Esc.
int accept_from(int listen_sock, in_addr peer, int timeout, int* data_sock);

// Esc waiting in the keyboard: the one key that aborts waits.
bool escape_pressed();
