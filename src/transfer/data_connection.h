// Setting up the data connection of one transfer: passive (PASV or EPSV,
// then we connect) or active (we listen, PORT or EPRT, then the server
// connects). IPv6 control connections use the extended commands.
#pragma once

struct Session;
#include <sys/socket.h>

#include <optional>
#include <string>

#include "ftp/ftp_result.h"
#include "ftp/site_address.h"

// The outcome of a step that may end in "try again": an FtpResult, or none
// (DATA_RETRY) when its connection failed in a way that a new attempt may
// mend.
using DataResult = std::optional<FtpResult>;
inline constexpr std::nullopt_t DATA_RETRY = std::nullopt;

// Reads the six numbers of a PASV reply ("227 ... (h1,h2,h3,h4,p1,p2)").
// Returns FTP_OK with the address bytes in network order and the port, or
// FTP_FAILED for a reply that does not hold them in that form.
FtpResult parse_pasv_reply(const std::string& reply, unsigned char address[4], unsigned* port);
// Reads the port of an EPSV reply ("229 ... (|||port|)", any delimiter
// between "!" and "~"). Returns FTP_OK, or FTP_FAILED for a reply not of
// that form.
FtpResult parse_epsv_reply(const std::string& reply, unsigned* port);
// The argument of EPRT for a listener on port at address: "|1|a.b.c.d|port|"
// or "|2|ipv6 address|port|".
std::string eprt_argument(const sockaddr_storage& address, unsigned port);

// The far end of the control connection: the only host we exchange data with.
sockaddr_storage control_peer_address(Session& s);
// A new TCP socket of the control connection's family, or -1 (logged).
int data_socket(Session& s);

// Binds sock to any local address of its family and a free port, listens on
// it and gives the port. Returns FTP_OK, or FTP_FAILED after logging what
// failed.
FtpResult open_listener(Session& s, int sock, unsigned* port);
// Waits for a connection from peer on the listening socket; connections from
// any other address are closed and the wait goes on. Bounded by timeout
// seconds and Esc.
int accept_from(Session& s, int listen_sock, const sockaddr_storage& peer, int timeout, int* data_sock);

// Passive: asks for a port (EPSV over IPv6; PASV over IPv4, and EPSV when
// the server does not know PASV) and connects sock to it on the control
// peer; the address a PASV reply names is not trusted. An FtpResult, or
// DATA_RETRY when the connect failed.
DataResult connect_passive(Session& s, int sock, int timeout);
// The same in two halves, so that the transfer command can go out while the
// connection is being made: start_passive asks for the port and starts the
// connect (FTP_OK; DATA_RETRY when it failed at once, logged), and
// finish_passive waits for it until deadline (monotonic seconds) and makes
// sock blocking again. connect_failed_already tells, without waiting,
// whether the started connect has failed.
DataResult start_passive(Session& s, int sock);
// The passive command that worked last on this session (PASV or EPSV), and
// the connect to the port its reply offers, started as start_passive does.
const char* passive_command(const Session& s);
DataResult connect_to_offer(Session& s, int sock, const std::string& reply);
bool connect_failed_already(int sock);
DataResult finish_passive(Session& s, int sock, double deadline);
// What the end of a data connect (a DW_ value) makes of the attempt; the
// failures are logged.
DataResult connect_outcome(Session& s, int outcome);
// Active: listens on sock and tells the server where (EPRT over IPv6, else
// PORT). FTP_REFUSED when the server refuses.
FtpResult offer_port(Session& s, int sock);
