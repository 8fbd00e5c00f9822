// The TLS steps of a login: AUTH TLS or implicit TLS, then PBSZ and PROT.
#pragma once

#include "ftp/ftp_result.h"

struct Session;

// Right after the TCP connection: TLS at once for an implicit-TLS s.
FtpResult start_implicit_tls(Session& s);
// After the greeting: AUTH TLS when the site asks for it. FTP_OK to go on
// with the login (in clear when use-TLS is auto and the server refused).
FtpResult request_tls(Session& s);
// After the login: PBSZ 0 and PROT P on an encrypted control connection.
FtpResult protect_data_connections(Session& s);
