// The command handler of the local panel.
#pragma once
#include "config/command_ids.h"

// Runs command while the local panel is shown: 1 when handled, 0 to pass it
// on to general_command.
int local_command(CommandCode command);

// After a quick-search key in the local panel: quick_search_locate() on the
// local directory, then its first row = quick_search_first_row(cursor).
void local_quick_search_locate();

// Status line, file rows and bottom line of the local panel; refresh_display
// draws the frame around them.
void draw_local_panel();

// Set at start-up by the batch transfers: run `upload` and `upload-all-dirs`
// from the local panel. Null until then, and the command beeps.
extern void (*local_upload_hook)();
extern void (*local_tree_upload_hook)();
