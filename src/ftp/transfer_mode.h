// The transfer type of the data connections: binary or ASCII.
#pragma once

struct Session;

#include "ftp/ftp_result.h"

FtpResult SetTransferMode(Session& s, int mode);
