// The current listing saved as a local text file.
#pragma once
#include <string>

#include "ftp/remote_dir.h"

// Writes the header, every listing line in panel order and the footer to the
// local file name, and reports how that went.
void save_listing(const char* name);
// The text save_listing() writes for dir of host.
std::string listing_text(const RemoteDir& dir, const std::string& host);
