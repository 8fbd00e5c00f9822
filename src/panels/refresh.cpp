#include "panels/refresh.h"

#include "core/display.h"
#include "ftp/cc_log.h"

// Only the control-connection view exists so far; the panels draw here too
// once they land.
void refresh_display(int parts) {
  if (display_mode == DM_CONTROL) draw_cc_view();
}
