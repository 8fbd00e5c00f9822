// Keys of the control-connection view: scrolling the log, sending a command
// typed by the user, and leaving for the panels.
#include <algorithm>
#include <string>

#include "config/messages.h"
#include "core/app.h"
#include "core/commands.h"
#include "core/dispatch.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/refresh.h"
#include "panels/status_popup.h"
#include "ui/edit_line.h"
#include "ui/help.h"

constexpr int VERBATIM_COMMAND_MAX = 127;

int cc_scroll_after(CommandCode command, int top, int count, int rows) {
  // The first line the follow-the-end view shows; moving starts from there.
  const int end_top = std::max(count + 2 - rows, 0);
  const int page = rows - 2;
  switch (command) {
    case CMD_NAV_HOME: return 0;
    case CMD_NAV_END:
    case CMD_NAV_ESCAPE: return -1;
    case CMD_NAV_UP:
    case CMD_NAV_DOWN:
    case CMD_NAV_PAGE_UP:
    case CMD_NAV_PAGE_DOWN: break;
    default: return top;
  }
  if (top == -1) top = end_top;
  switch (command) {
    case CMD_NAV_UP: return std::max(top - 1, 0);
    case CMD_NAV_DOWN: return std::min(top + 1, count - 1);
    case CMD_NAV_PAGE_UP: return std::max(top - page, 0);
    default: return std::min(top + page, end_top);
  }
}

// The typed text goes to the server as it is, always as a "%s" argument.
static void send_verbatim_command() {
  std::string text;
  if (entry_field(msg(M_ENTER_VERBATIM_COMMAND), text, VERBATIM_COMMAND_MAX + 1, EF_COMMAND) !=
          EDIT_CANCELLED &&
      !text.empty()) {
    status_popup("%s", msg(M_SENDING_VERBATIM_COMMAND));
    SendToServer(site, nullptr, nullptr, "%s", text.c_str());
  }
}

int cc_view_command(KeyCode key) {
  const CommandCode command = bound_command(key);
  switch (command) {
    case CMD_CONTEXT_SENSITIVE_HELP:
      show_help(M_HLP_CC);
      return 1;
    case CMD_QUOTE:
      if (!site.set_up) return 1;
      send_verbatim_command();
      break;
    case CMD_SWITCH_TO_CC:
      display_mode = DM_REMOTE;
      cc_scroll = -1;
      break;
    case CMD_SWITCH_LOCAL_REMOTE:
      return_mode = DM_CONTROL;
      display_mode = DM_LOCAL;
      break;
    case CMD_NAV_UP:
    case CMD_NAV_DOWN:
    case CMD_NAV_PAGE_UP:
    case CMD_NAV_PAGE_DOWN:
    case CMD_NAV_HOME:
    case CMD_NAV_END:
    case CMD_NAV_ESCAPE:
      cc_scroll = cc_scroll_after(command, cc_scroll, cc_count, screen_rows);
      break;
    default:
      return 0;
  }
  redraw_later(REDRAW_ALL);
  return 1;
}
