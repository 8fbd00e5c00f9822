// Placeholder until the local panel exists: it has no entries to search and
// takes no command, so general_command sees every key.
#include "panels/local_command.h"

int local_command(CommandCode) { return 0; }

void local_quick_search_locate() {}

void draw_local_panel() {}
