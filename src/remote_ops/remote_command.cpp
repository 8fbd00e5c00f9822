// The command handler of the remote panel: moving, scrolling, sorting and
// changing directory. Commands it does not know go on to general_command.
#include "remote_ops/remote_command.h"

#include <algorithm>
#include <string>

#include "config/messages.h"
#include "core/app.h"
#include "core/commands.h"
#include "core/display.h"
#include "core/quick_search.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/site.h"
#include "panels/panel.h"
#include "panels/refresh.h"
#include "panels/status_popup.h"
#include "remote_ops/batch.h"
#include "transfer/dircache.h"
#include "transfer/transfer_mode.h"
#include "ui/edit_line.h"
#include "ui/help.h"

namespace {

constexpr int INPUT_TEXT_SIZE = 2048;  // typed text, NUL included
constexpr int REDRAW_ROWS = REDRAW_FILES | REDRAW_STATUS;

// The entry under the cursor, or none in an empty directory.
const FileEntry* cursor_entry() {
  const RemoteDir* dir = remote_panel_dir();
  if (dir == nullptr || dir->cursor < 0 || dir->cursor >= entries_held(*dir)) return nullptr;
  return &dir->entries[dir->cursor];
}

std::string cursor_name() {
  const FileEntry* entry = cursor_entry();
  return entry != nullptr ? entry->name : "";
}

// Something has been listed since the site was set up.
bool have_listing() { return site.dir_count != 1 && remote_panel_dir() != nullptr; }

void clear_search_and_redraw(int parts) {
  quick_search.clear();
  refresh_display(parts);
}

void navigate(CommandCode command) {
  quick_search.clear();
  RemoteDir* dir = remote_panel_dir();
  if (dir != nullptr) {
    move_cursor(command, dir->first, dir->cursor, entries_held(*dir), screen_rows - 5);
    scroll_to_cursor();
  }
  if (command == CMD_NAV_HOME) remote_hscroll = 0;
  refresh_display(REDRAW_FILES);
}

void scroll_sideways(int by) {
  remote_hscroll = std::max(0, remote_hscroll + by);
  refresh_display(REDRAW_FILES);
}

// The cursor stays on the same name across the new order.
void sort_command(int mode, bool reverse) {
  const std::string name = cursor_name();
  if (reverse)
    site.remote_sort_dir = -site.remote_sort_dir;
  else
    site.remote_sort = mode;
  sort_remote_dir();
  locate_remote_entry(name.c_str());
  refresh_display(REDRAW_ALL);
}

void reread() {
  if (!have_listing()) return;
  const std::string name = cursor_name();
  SendToServer(nullptr, nullptr, "CWD %s", remote_panel_dir()->path);
  reread_current_dir();
  locate_remote_entry(name.c_str());
  clear_search_and_redraw(REDRAW_ROWS);
}

void enter_directory() {
  const FileEntry* entry = cursor_entry();
  if (entry == nullptr || !(entry->flags & (FE_DIR | FE_LINK))) return;
  const std::string name = entry->name;
  change_dir(name.c_str());
  clear_search_and_redraw(REDRAW_ROWS);
}

void go_to(MessageId note, const char* target) {
  status_popup("%s", msg(note));
  change_dir(target);
  clear_search_and_redraw(REDRAW_ROWS);
}

void change_directory() {
  const RemoteDir* dir = remote_panel_dir();
  std::string text = dir != nullptr ? dir->path : "";
  if (entry_field(msg(M_ENTER_DIRECTORY), text, INPUT_TEXT_SIZE, 0) != EDIT_CANCELLED &&
      !text.empty()) {
    status_popup("%s", msg(M_CHANGING_DIR));
    change_dir(text.c_str());
  }
  clear_search_and_redraw(REDRAW_ROWS);
}

void change_transfer_mode() {
  SetTransferMode(site.transfer_type == TYPE_BINARY ? TYPE_ASCII : TYPE_BINARY);
  refresh_display(REDRAW_STATUS);
}

// Commands that need a site: 1 when command is one of them, run only when
// a site is set up.
int site_command(CommandCode command) {
  switch (command) {
    case CMD_SCROLL_10_RIGHT:
    case CMD_SCROLL_10_LEFT:
    case CMD_NAV_RIGHT:
    case CMD_NAV_LEFT:
    case CMD_NAV_UP:
    case CMD_NAV_DOWN:
    case CMD_NAV_PAGE_UP:
    case CMD_NAV_PAGE_DOWN:
    case CMD_NAV_HOME:
    case CMD_NAV_END:
    case CMD_CHANGE_TRANSFER_MODE:
    case CMD_REREAD:
    case CMD_ENTER_DIRECTORY:
    case CMD_NAV_ENTER:
    case CMD_GO_ROOT:
    case CMD_GO_UP:
    case CMD_CHANGE_DIRECTORY:
    case CMD_DOWNLOAD:
    case CMD_DOWNLOAD_ALL_DIRS:
    case CMD_DOWNLOAD_BYNAME: break;
    default: return 0;
  }
  if (!site.set_up) return 1;
  switch (command) {
    case CMD_SCROLL_10_RIGHT: scroll_sideways(10); break;
    case CMD_SCROLL_10_LEFT: scroll_sideways(-10); break;
    case CMD_NAV_RIGHT: scroll_sideways(1); break;
    case CMD_NAV_LEFT: scroll_sideways(-1); break;
    case CMD_CHANGE_TRANSFER_MODE: change_transfer_mode(); break;
    case CMD_REREAD: reread(); break;
    case CMD_ENTER_DIRECTORY:
    case CMD_NAV_ENTER: enter_directory(); break;
    case CMD_GO_ROOT: go_to(M_GOING_ROOT, "/"); break;
    case CMD_GO_UP: go_to(M_GOING_UP, ".."); break;
    case CMD_CHANGE_DIRECTORY: change_directory(); break;
    case CMD_DOWNLOAD: download(); break;
    case CMD_DOWNLOAD_ALL_DIRS: download_all_dirs(); break;
    case CMD_DOWNLOAD_BYNAME: download_byname(); break;
    default: navigate(command); break;
  }
  return 1;
}

}  // namespace

int remote_command(CommandCode command) {
  switch (command) {
    case CMD_CONTEXT_SENSITIVE_HELP: show_help(M_HLP_DIR_RAW); return 1;
    case CMD_SWITCH_TO_CC:
      display_mode = DM_CONTROL;
      cc_scroll = -1;
      clear_search_and_redraw(REDRAW_ALL);
      return 1;
    case CMD_SWITCH_LOCAL_REMOTE:
      return_mode = DM_REMOTE;
      display_mode = DM_LOCAL;
      clear_search_and_redraw(REDRAW_ALL);
      return 1;
    case CMD_SEARCH:
    case CMD_REPEAT_SEARCH: return 1;
    case CMD_SORT_NAME: sort_command(SORT_NAME, false); return 1;
    case CMD_SORT_EXT: sort_command(SORT_EXT, false); return 1;
    case CMD_SORT_TIME: sort_command(SORT_TIME, false); return 1;
    case CMD_SORT_SIZE: sort_command(SORT_SIZE, false); return 1;
    case CMD_SORT_UNSORT: sort_command(SORT_NONE, false); return 1;
    case CMD_SORT_REVERSE: sort_command(0, true); return 1;
    default: return site_command(command);
  }
}
