// Where the server's current directory is, as far as the commands sent on
// the control connection tell, so that a CWD to where the server already
// is can be left out: a batch of files in one directory needs one CWD, not
// one per file.
#pragma once

#include "ftp/ftp_result.h"

struct Session;

// After the reply (class cls) to command, as sent: a CWD to an absolute
// path that succeeded sets the directory; a command that leaves the
// directory alone keeps it; any other command forgets it.
void note_server_dir(Session& s, const char* command, int cls);
// Forgets it: a new connection starts wherever the server puts it.
void forget_server_dir(Session& s);
// Sends "CWD path" unless the server is known to be in path already.
// code receives the reply class (2 when nothing was sent). Returns an
// FtpResult.
FtpResult ChangeServerDir(Session& s, int* code, const char* path);
