// Placeholder until the local panel exists: it shows an empty panel and
// takes only the keys that leave it, so the user is never stuck there.
#include "config/settings.h"
#include "core/app.h"
#include "core/commands.h"
#include "core/display.h"
#include "core/dispatch.h"
#include "ftp/cc_log.h"
#include "panels/local_command.h"
#include "panels/refresh.h"
#include "term/screen.h"

int local_command(CommandCode command) {
  switch (command) {
    case CMD_SWITCH_TO_CC:
      return_mode = DM_LOCAL;
      display_mode = DM_CONTROL;
      cc_scroll = -1;
      break;
    case CMD_SWITCH_LOCAL_REMOTE:
      display_mode = return_mode;
      break;
    default:
      return 0;
  }
  refresh_display(REDRAW_ALL);
  return 1;
}

void local_quick_search_locate() {}

void draw_local_panel() {
  const Cell blank{' ', settings.colours.regular_file};
  fill_rect(2, 0, screen_rows - 3, screen_cols - 1, blank);
  screen_update();
}
