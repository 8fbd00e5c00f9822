// Descriptions from an index file attached to the entries of the current
// remote directory.
#pragma once
#include <cstdint>

#include "ftp/ftp_result.h"

// Takes entry i of the current directory as index file (fetching at most
// limit bytes of it when its contents are not in memory) and attaches a
// description to every entry it describes. A file larger than limit gives
// FTP_TOO_LARGE and nothing attached, unless take_start: then its first
// limit bytes are read. Returns FTP_OK, or the result of the failed fetch.
FtpResult attach_descriptions(int i, std::uint64_t limit, bool take_start);
// Looks for the first index file (not a directory) of the current directory
// and attaches its descriptions, asking first when it is large by size or by
// the time it would take. 1 when descriptions were attached.
int offer_descriptions();
// After each listing read: offer_descriptions() while descriptions are on
// and the program runs interactively.
void auto_fetch_descriptions();
// The load-descriptions command: the entry under the cursor as index file.
// Returns the parts of the screen to draw again.
int load_descriptions();
