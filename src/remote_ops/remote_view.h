// Remote files into memory, for the viewers and for index files.
#pragma once
#include <cstdint>
#include <string>

#include "ftp/ftp_result.h"
#include "ftp/remote_dir.h"

// Above this size the user is asked before a file is fetched for viewing.
constexpr long long VIEW_SIZE_WARN = 512000;

// Fetches entry index of slot into data, never more than limit bytes.
// Returns FTP_OK when the file is in data whole; FTP_TOO_LARGE when it is
// larger than limit (data holds its first limit bytes); FTP_FAILED when it
// cannot be fetched or stored; FTP_REFUSED when the server refused to enter
// the slot's directory; else the transfer's own result. The file goes straight into
// memory: no temporary file is made.
FtpResult fetch_file(int slot, int index, std::uint64_t limit, std::string& data);
// Before fetching entry: 1 when it fits the `max-view-size` setting or the
// user chooses to take its beginning, 0 when the user cancels.
int confirm_fetch_start(const FileEntry& entry);
// Shows the file under the cursor in the internal viewer (internal 1) or in
// the `text-viewer` program (0), fetching it first when needed. Returns the
// parts of the screen to draw again.
int view_remote(int internal);
