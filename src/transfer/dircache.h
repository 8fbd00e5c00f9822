// The cache of remote directory listings and the change of directory.
#pragma once

// Enters target (empty: where the server is; "~..."; absolute; relative to
// the current slot). Returns an FtpResult.
int change_dir(const char* target);
