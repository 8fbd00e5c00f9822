// A batch's extra connections: logged in as the browsing session is, used
// for the batch and closed at its end.
#pragma once

#include "ftp/site_memory.h"

struct Session;

enum ExtraOpen : int {
  EXTRA_OPEN = 0,    // logged in and in the batch's directory
  EXTRA_LIMIT = 1,   // the server took the connection and then refused it (too many)
  EXTRA_FAILED = 2,  // anything else: no connection, or the directory refused
};

// Gives extra the login of browsing: host, port, user, password, firewall
// login, passive flag, TLS and the certificate let in, transfer type.
void copy_login(Session& extra, const Session& browsing);
// Connects extra (its login copied), logs in and enters dir. The caller
// sets extra.tag and an observer that asks nothing: an extra connection
// that cannot log in is just not used. Nothing is retried.
ExtraOpen open_extra_session(Session& extra, const char* dir);
// QUIT and close, when connected.
void close_extra_session(Session& extra);
// Closes at once, without QUIT: a connection whose server is out of step
// (a stop gave up what it owed) or gone.
void drop_extra_session(Session& extra);
