// Keeping an idle control connection open: servers close connections that
// stay silent for a while.
#pragma once

#include "ftp/session.h"

// Sends NOOP and reads its reply, both logged only in the debug log. A
// connection that fails it (lost, refused, timed out) is closed quietly;
// the next command logs in again and returns to the directory it was in.
// Nothing happens while s is not connected or a login is under way.
FtpResult send_keepalive(Session& s);
