// The program's one browsing session: the connection the remote panel shows.
// The engine never names it; the layers above pass it down.
#pragma once
#include "ftp/session.h"

extern Session site;

// The slot the remote panel shows.
inline RemoteDir& current_dir() { return site.cache.current(); }
