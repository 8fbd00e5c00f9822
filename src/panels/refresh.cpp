/*
 * Draws the current view, whole or in parts, and collects the parts that commands ask for with
 * redraw_later until the main loop draws them once through redraw_pending.
 */
#include "panels/refresh.h"

#include "config/settings.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "panels/cc_view.h"
#include "panels/local_command.h"
#include "panels/panel.h"
#include "panels/queue_view.h"
#include "panels/transfer_screen.h"

void refresh_display(int parts) {
  switch (display_mode) {
    case DM_REMOTE:
      if (parts & REDRAW_FRAME) draw_panel_frame(settings.colours.status);
      // REDRAW_FILES also redraws the status line, so a command that changed the listing need only
      // ask for files.
      if (parts & REDRAW_FILES) {
        draw_remote_files();
        draw_remote_status();
      }
      if (parts & REDRAW_STATUS) draw_remote_status();
      break;
    case DM_CONTROL: draw_cc_view(); break;
    // The whole frame before any figure: the screen may show another view
    // (the control view of a reconnection) under it.
    case DM_TRANSFER: redraw_transfer_screen(); break;
    case DM_QUEUE: draw_queue_view(); break;
    // The local panel is drawn whole whatever parts are asked for; only its frame waits for
    // REDRAW_FRAME.
    case DM_LOCAL:
      if (parts & REDRAW_FRAME) draw_panel_frame(settings.colours.status_local);
      draw_local_panel();
      break;
    default: break;
  }
}

namespace {
// The parts asked for since the last take, ORed together; NO_REDRAW when none are pending.
int pending_parts = NO_REDRAW;
}  // namespace

void redraw_later(int parts) { pending_parts |= parts; }

int take_redraw_parts() {
  const int parts = pending_parts;
  pending_parts = NO_REDRAW;
  return parts;
}

void redraw_pending() {
  const int parts = take_redraw_parts();
  if (parts != NO_REDRAW) refresh_display(parts);
}
