// The command handler of the remote panel: one table row per command, saying
// what the command needs (a site, or a listing already read) and what runs.
// Commands it does not know go on to general_command.
#include "remote_ops/remote_command.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "config/command_ids.h"
#include "config/messages.h"
#include "core/app.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "ftp/session.h"
#include "ftp/transfer_mode.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"
#include "panels/quick_search.h"
#include "panels/refresh.h"
#include "panels/status_popup.h"
#include "remote_ops/batch.h"
#include "remote_ops/batch_progress.h"
#include "remote_ops/remote_context.h"
#include "remote_ops/remote_descriptions.h"
#include "remote_ops/remote_edit.h"
#include "remote_ops/remote_marks.h"
#include "remote_ops/remote_view.h"
#include "remote_ops/save_listing.h"
#include "transfer/dircache.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/help.h"

namespace {


// What a command requires before its run is called; may_run checks it. A command whose need is
// unmet still counts as handled, so it never reaches general_command.
enum Needs : int {
  NEEDS_NOTHING = 0,
  NEEDS_SITE = 1,     // ignored (but taken) while no site is set up
  NEEDS_LISTING = 2,  // also ignored until a directory has been listed
};

// Clears the quick search even when there is no directory, and always asks for the file rows. The
// page height passed on is screen_rows - 5, so 20 on a 25-row screen.
int navigate(CommandCode command) {
  quick_search.clear();
  RemoteDir* dir = remote_panel_dir();
  if (dir != nullptr) {
    move_cursor(command, dir->first, dir->cursor, entries_held(*dir), screen_rows - 5);
    scroll_to_cursor();
  }
  // Home also brings the view back to column 0, so it is the one cursor move that changes the
  // horizontal scroll.
  if (command == CMD_NAV_HOME) remote_hscroll = 0;
  return REDRAW_FILES;
}

// The default of -1 covers CMD_NAV_LEFT. The offset is clamped at 0 but has no upper bound: from
// 1, ten to the left gives max(0, -9) = 0.
int scroll_sideways(CommandCode command) {
  int by = -1;  // nav-left
  switch (command) {
    case CMD_SCROLL_10_RIGHT: by = 10; break;
    case CMD_SCROLL_10_LEFT: by = -10; break;
    case CMD_NAV_RIGHT: by = 1; break;
    default: break;
  }
  remote_hscroll = std::max(0, remote_hscroll + by);
  return REDRAW_FILES;
}

// Maps a sort command to the panel's sort mode.
struct SortRow {
  CommandCode command;
  int mode;  // -1: reverse the direction instead
};
// Every command that kCommands routes to sort_command has a row here.
constexpr SortRow kSortRows[] = {
    {CMD_SORT_NAME, SORT_NAME}, {CMD_SORT_EXT, SORT_EXT},    {CMD_SORT_TIME, SORT_TIME},
    {CMD_SORT_SIZE, SORT_SIZE}, {CMD_SORT_UNSORT, SORT_NONE}, {CMD_SORT_REVERSE, -1},
};

// The cursor stays on the same name across the new order.
int sort_command(CommandCode command) {
  const auto row = std::find_if(std::begin(kSortRows), std::end(kSortRows),
                                [command](const SortRow& r) { return r.command == command; });
  // Taken before sorting, because afterwards the cursor index points at another entry. In the
  // test, "C" at index 2 moves to index 3 under name order.
  const std::string name = cursor_name();
  // Reversing only flips the sign of sort_dir (1 to -1 and back) and keeps the sort mode.
  if (row->mode < 0)
    remote_panel.sort_dir = -remote_panel.sort_dir;
  else
    remote_panel.sort = row->mode;
  sort_remote_dir();
  locate_remote_entry(name.c_str());
  return REDRAW_ROWS;
}

// The listing is filed under this path only when the server really is there.
// With no listing yet (the first one failed) the listing is tried again
// wherever the server is.
int reread(CommandCode) {
  if (!have_listing()) {
    // An empty path means change_dir is asked to list wherever the server currently is.
    change_dir(site, "");
    return search_cleared(REDRAW_ALL);
  }
  // Kept so the cursor can be put back on the same name after the directory is read again.
  const std::string name = cursor_name();
  if (reply_class_of("CWD", current_dir().path) == 2) reread_current_dir(site);
  locate_remote_entry(name.c_str());
  return search_cleared(REDRAW_ROWS);
}

int enter_directory(CommandCode) {
  const FileEntry* entry = cursor_entry();
  if (refuse_cut_name(entry)) return REDRAW_ALL;
  // A plain file or a missing entry changes nothing and keeps the quick search, as the test for
  // entering a file checks.
  if (entry == nullptr || !(entry->flags & (FE_DIR | FE_LINK))) return NO_REDRAW;
  const std::string name = entry->name;
  change_dir(site, name.c_str());
  return search_cleared(REDRAW_ROWS);
}

int go_to(CommandCode command) {
  const bool root = command == CMD_GO_ROOT;
  // The popup is shown before change_dir, which talks to the server.
  status_popup("%s", msg(root ? M_GOING_ROOT : M_GOING_UP));
  change_dir(site, root ? "/" : "..");
  return search_cleared(REDRAW_ROWS);
}

int change_directory(CommandCode) {
  const RemoteDir* dir = remote_panel_dir();
  // The input starts with the current path, or empty when no directory is shown.
  std::string text = dir != nullptr ? dir->path : "";
  if (entry_field(msg(M_ENTER_DIRECTORY), text, INPUT_TEXT_SIZE, EF_DIRECTORY) != EDIT_CANCELLED &&
      !text.empty()) {
    status_popup("%s", msg(M_CHANGING_DIR));
    std::string refusal;
    // The error box appears only when the server was reached, refused and gave a reason. Other
    // failures, a cancelled input or an empty input end without a message, but the quick search is
    // still cleared.
    if (change_dir(site, text.c_str(), &refusal) == FTP_REFUSED && !refusal.empty())
      message_box(MB_ERROR, msg(M_CHDIR_REFUSED), text.c_str(), refusal.c_str());
  }
  return search_cleared(REDRAW_ROWS);
}

int change_transfer_mode(CommandCode) {
  // Any type other than binary becomes binary, so the command toggles between the two.
  SetTransferMode(site, site.transfer_type == TYPE_BINARY ? TYPE_ASCII : TYPE_BINARY);
  return REDRAW_STATUS;
}

int context_help(CommandCode) {
  show_help(M_HLP_DIR_RAW);
  return NO_REDRAW;
}

int switch_to_cc(CommandCode) {
  display_mode = DM_CONTROL;
  cc_scroll = -1;
  return search_cleared(REDRAW_ALL);
}

// return_mode records the remote panel as the view to come back to, and the display switches to
// the local panel.
int switch_local_remote(CommandCode) {
  return_mode = DM_REMOTE;
  display_mode = DM_LOCAL;
  return search_cleared(REDRAW_ALL);
}

// Search and repeat search are taken here so general_command does not act on them; they change
// nothing.
int nothing(CommandCode) { return NO_REDRAW; }

int ask_and_save_listing(CommandCode) {
  std::string name;
  // Runs unless the input was cancelled, even when the typed name is empty.
  if (entry_field(msg(M_ENTER_LISTING_FILENAME), name, INPUT_TEXT_SIZE, EF_FILE) != EDIT_CANCELLED)
    save_listing(name.c_str());
  return NO_REDRAW;
}

// The internal viewer is chosen only for CMD_VIEW_INT; CMD_VIEW_EXT passes false.
int view(CommandCode command) { return view_remote(command == CMD_VIEW_INT); }
int delete_command(CommandCode) { return delete_remote(); }
int make_directory(CommandCode) { return mkdir_remote(); }
int rename_entry(CommandCode) { return rename_remote(); }
int select_command(CommandCode) { return select_entry(); }
int load_index(CommandCode) { return load_descriptions(); }
int download_command(CommandCode) { return download(); }
int download_tree_command(CommandCode) { return download_all_dirs(); }
int download_path_command(CommandCode) { return download_byname(); }

// run returns the parts of the screen the command changed.
struct CommandRow {
  CommandCode command;
  // A Needs value, checked by may_run before run is called.
  int needs;
  int (*run)(CommandCode);
};

// Searched linearly by remote_command, so only the first row of a command counts; each command
// appears once here.
constexpr CommandRow kCommands[] = {
    {CMD_CONTEXT_SENSITIVE_HELP, NEEDS_NOTHING, context_help},
    {CMD_SWITCH_TO_CC, NEEDS_NOTHING, switch_to_cc},
    {CMD_SWITCH_LOCAL_REMOTE, NEEDS_NOTHING, switch_local_remote},
    {CMD_SEARCH, NEEDS_NOTHING, nothing},
    {CMD_REPEAT_SEARCH, NEEDS_NOTHING, nothing},
    {CMD_SORT_NAME, NEEDS_NOTHING, sort_command},
    {CMD_SORT_EXT, NEEDS_NOTHING, sort_command},
    {CMD_SORT_TIME, NEEDS_NOTHING, sort_command},
    {CMD_SORT_SIZE, NEEDS_NOTHING, sort_command},
    {CMD_SORT_UNSORT, NEEDS_NOTHING, sort_command},
    {CMD_SORT_REVERSE, NEEDS_NOTHING, sort_command},
    {CMD_SCROLL_10_RIGHT, NEEDS_SITE, scroll_sideways},
    {CMD_SCROLL_10_LEFT, NEEDS_SITE, scroll_sideways},
    {CMD_NAV_RIGHT, NEEDS_SITE, scroll_sideways},
    {CMD_NAV_LEFT, NEEDS_SITE, scroll_sideways},
    {CMD_NAV_UP, NEEDS_SITE, navigate},
    {CMD_NAV_DOWN, NEEDS_SITE, navigate},
    {CMD_NAV_PAGE_UP, NEEDS_SITE, navigate},
    {CMD_NAV_PAGE_DOWN, NEEDS_SITE, navigate},
    {CMD_NAV_HOME, NEEDS_SITE, navigate},
    {CMD_NAV_END, NEEDS_SITE, navigate},
    {CMD_CHANGE_TRANSFER_MODE, NEEDS_SITE, change_transfer_mode},
    {CMD_ENTER_DIRECTORY, NEEDS_SITE, enter_directory},
    {CMD_NAV_ENTER, NEEDS_SITE, enter_directory},
    {CMD_GO_ROOT, NEEDS_SITE, go_to},
    {CMD_GO_UP, NEEDS_SITE, go_to},
    {CMD_CHANGE_DIRECTORY, NEEDS_SITE, change_directory},
    {CMD_REREAD, NEEDS_SITE, reread},
    {CMD_SAVE_LISTING, NEEDS_LISTING, ask_and_save_listing},
    {CMD_VIEW_INT, NEEDS_LISTING, view},
    {CMD_VIEW_EXT, NEEDS_LISTING, view},
    {CMD_DELETE, NEEDS_LISTING, delete_command},
    {CMD_MKDIR, NEEDS_LISTING, make_directory},
    {CMD_RENAME, NEEDS_LISTING, rename_entry},
    {CMD_LOAD_DESCRIPTIONS, NEEDS_LISTING, load_index},
    {CMD_DOWNLOAD, NEEDS_LISTING, download_command},
    {CMD_DOWNLOAD_ALL_DIRS, NEEDS_LISTING, download_tree_command},
    {CMD_DOWNLOAD_BYNAME, NEEDS_LISTING, download_path_command},
    {CMD_SELECT, NEEDS_LISTING, select_command},
    {CMD_SELECT_ALL, NEEDS_LISTING, mark_command},
    {CMD_DESELECT_ALL, NEEDS_LISTING, mark_command},
    {CMD_INVERT_SELECTION, NEEDS_LISTING, mark_command},
    {CMD_SELECT_ALLDIRS, NEEDS_LISTING, mark_command},
    {CMD_DESELECT_ALLDIRS, NEEDS_LISTING, mark_command},
    {CMD_SELECT_BY_FILTER, NEEDS_LISTING, mark_command},
    {CMD_DESELECT_BY_FILTER, NEEDS_LISTING, mark_command},
};

// NEEDS_LISTING also implies a set-up site, because have_listing tests site.set_up first.
bool may_run(int needs) {
  if (needs == NEEDS_SITE) return site.set_up;
  if (needs == NEEDS_LISTING) return have_listing();
  return true;
}

}  // namespace

// Returns 0 only for commands absent from kCommands. Every listed command returns 1 whether or not
// it ran. The run's redraw parts reach redraw_later only when it runs, so an ignored command
// requests nothing.
int remote_command(CommandCode command) {
  const auto row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                [command](const CommandRow& r) { return r.command == command; });
  if (row == std::end(kCommands)) return 0;
  if (may_run(row->needs)) redraw_later(row->run(command));
  return 1;
}
