// The transfer command of a passive data connection, sent while that
// connection is still being made: the server's preliminary reply and the
// connect then cost one round trip together instead of one each.
#pragma once

struct Session;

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
