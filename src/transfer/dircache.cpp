#include "transfer/dircache.h"

#include "ftp/site.h"

// Listings are not read yet: the login stops at the placeholder slot.
int change_dir(const char*) { return FTP_OK; }
