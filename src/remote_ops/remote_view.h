// Remote files into memory, for the viewers and for index files.
#pragma once

// Above this size the user is asked before a file is fetched for viewing.
constexpr long long VIEW_SIZE_WARN = 512000;

// Fetches entry index of slot into its contents. Returns an FtpResult: 0
// when the contents are in memory; 2 when they cannot be fetched or stored;
// 3 when the server refused to enter the slot's directory; else the
// transfer's own result. Nothing is kept of a file that did not arrive
// whole, and no temporary file stays behind.
int fetch_contents(int slot, int index);
// Shows the file under the cursor in the internal viewer (internal 1) or in
// the `text-viewer` program (0), fetching it first when needed.
void view_remote(int internal);
