// The main loop's key dispatch: the handler of the current view first, then
// the general commands, and a short beep when neither takes the key.
#include "core/dispatch.h"

#include "core/commands.h"
#include "core/display.h"
#include "panels/local_dir.h"
#include "panels/panel.h"
#include "panels/local_command.h"
#include "panels/queue_view.h"
#include "remote_ops/remote_command.h"
#include "term/screen.h"

int return_mode = DM_CONTROL;

namespace {

// Commands that only move the cursor or the view: the panels' totals stay.
constexpr CommandCode kMovesOnly[] = {
    CMD_NAV_UP,      CMD_NAV_DOWN, CMD_NAV_PAGE_UP,     CMD_NAV_PAGE_DOWN,
    CMD_NAV_HOME,    CMD_NAV_END,  CMD_SCROLL_10_RIGHT, CMD_SCROLL_10_LEFT,
};

// Any other command may mark, unmark or reread, also through code that does
// not forget the totals itself (a batch that unmarks what it sent): the
// shown directories add up again at their next redraw.
void forget_shown_totals(CommandCode command) {
  for (CommandCode moves : kMovesOnly)
    if (command == moves) return;
  local_dir.totals.forget();
  if (RemoteDir* dir = remote_panel_dir()) dir->totals.forget();
}

}  // namespace

void dispatch_key(KeyCode key) {
  if (key == 0) return;
  forget_shown_totals(bound_command(key));
  int taken = 0;
  switch (display_mode) {
    case DM_REMOTE: taken = remote_command(bound_command(key)); break;
    case DM_CONTROL: taken = cc_view_command(key); break;
    case DM_LOCAL: taken = local_command(bound_command(key)); break;
    case DM_QUEUE: taken = queue_view_key(key); break;
    default: break;
  }
  if (!taken) taken = general_command(key);
  if (!taken) screen_beep(100, 50);
}
