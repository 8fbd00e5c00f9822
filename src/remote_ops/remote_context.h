// What the remote panel's commands share: the entry under the cursor, whether
// a listing exists, and the common ending of a command.
#pragma once
#include <string>

#include "ftp/remote_dir.h"

// Typed text buffers of the remote commands, NUL included.
constexpr int INPUT_TEXT_SIZE = 2048;

// The entry under the cursor of the current directory, or none (no
// directory, an empty one, or a cursor out of reach).
FileEntry* cursor_entry();
// The entry of the current directory named exactly name, or none: what the
// shown listing says exists on the server.
const FileEntry* listed_entry(const char* name);
// Its name, or an empty text.
std::string cursor_name();
// Something has been listed since the site was set up: before that the
// current slot is the placeholder, whose path must never reach the server.
bool have_listing();
// Clears the quick search and returns parts: the end of a command that
// leaves its letters behind.
int search_cleared(int parts);
// The process status after a change: "host - path".
void show_site_status();
