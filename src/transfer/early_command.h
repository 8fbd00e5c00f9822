// The transfer command of a passive data connection, sent while that
// connection is still being made: the server's preliminary reply and the
// connect then cost one round trip together instead of one each.
#pragma once

struct Session;
struct AskAhead;

#include <cstdint>

#include "transfer/data_connection.h"

// Whether the next data connection goes this way: passive and unprotected.
bool early_command_possible(const Session& s);

// Sends command once the connect started on sock (start_passive) has not
// failed yet, then waits for whichever comes first, the connect or the
// reply. FTP_OK: the server agreed (class 1) and sock is connected and
// blocking. FTP_REFUSED: the server refused, whether or not the connect
// had ended. DATA_RETRY: the control connection was lost or logged in again
// on the way, or the connect failed (then the reply it still owes has been
// dealt with). Otherwise the connect's or the exchange's FtpResult.
DataResult command_while_connecting(Session& s, int sock, const char* command);

// Whether the passive command can go out together with the transfer
// command: a passive command has worked on this control connection already
// (so its reply is no surprise), and the server has not lost track of
// commands sent together before.
bool pipelining_possible(const Session& s);

// Writes, in one packet, a CWD to ahead's dir (when given and the server is
// not there), ahead's command (when given), the passive command that worked
// last, REST rest_at (when not 0) and command; reads their replies in
// order, starts the connect on the offered port and then waits as
// command_while_connecting does. A refused CWD closes the control
// connection (what followed it acted elsewhere) and gives FTP_REFUSED.
// ahead gets its command's reply. *offset is rest_at
// when the server agreed to REST, else 0 (logged). A failed passive
// command, or replies out of step, close the control connection and give
// DATA_RETRY; out of step, the session sends one command at a time from
// then on. Otherwise as command_while_connecting.
DataResult pipelined_command(Session& s, int sock, const char* command, std::uint64_t rest_at, AskAhead* ahead,
                             std::uint64_t* offset);
