// Keeping an idle control connection open: servers close connections that
// stay silent for a while.
#pragma once

#include "ftp/session.h"

// How long a NOOP's reply is waited for at most: a connection that does
// not answer within it is taken for dead (never longer than the
// `network-timeout`).
int keepalive_reply_ms();

// Sends NOOP, logged only in the debug log, and returns without its reply:
// the keys stay free while it is owed. Nothing happens while s is not
// connected or a login is under way. A connection that cannot take it is
// closed quietly; the next command logs in again and returns to the
// directory it was in.
FtpResult send_keepalive(Session& s);

// While the reply to a NOOP is owed, without waiting: reads it once it has
// come, closes the connection quietly once it is keepalive_reply_ms()
// late. Returns the milliseconds it may still be waited for, -1 when
// nothing is owed any more.
int check_keepalive(Session& s);

// Before the next command: the rest of the NOOP's wait is waited out for
// its reply (none for a QUIT, which ends the connection anyway), then the
// connection is closed quietly if it has not come.
void settle_keepalive(Session& s, bool quitting);
