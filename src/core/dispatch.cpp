// The main loop's key dispatch: the handler of the current view first, then
// the general commands, and a short beep when neither takes the key.
#include "core/dispatch.h"

#include "core/commands.h"
#include "core/display.h"
#include "panels/local_command.h"
#include "remote_ops/remote_command.h"
#include "term/screen.h"

int return_mode = DM_CONTROL;

void dispatch_key(KeyCode key) {
  if (key == 0) return;
  int taken = 0;
  switch (display_mode) {
    case DM_REMOTE: taken = remote_command(bound_command(key)); break;
    case DM_CONTROL: taken = cc_view_command(key); break;
    case DM_LOCAL: taken = local_command(bound_command(key)); break;
    default: break;
  }
  if (!taken) taken = general_command(key);
  if (!taken) screen_beep(100, 50);
}
