// TLS on a data connection, for sites whose data is protected (PROT P).
#pragma once

struct Session;
#include "ftp/conn.h"
#include "ftp/ftp_result.h"

// Wraps data->fd in TLS when the site protects its data, taking up the
// control connection's session. FTP_OK, or FTP_FAILED after one line in the
// control-connection view. A TLS data connection is left non-blocking.
FtpResult start_data_tls(Session& s, Conn* data);
