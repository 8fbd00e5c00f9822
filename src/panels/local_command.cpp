// The command handler of the local panel: one table from command to action.
// Commands not in it go on to general_command.
#include "panels/local_command.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "config/command_ids.h"
#include "config/messages.h"
#include "core/app.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "panels/local_dir.h"
#include "panels/local_file_ops.h"
#include "panels/panel.h"
#include "panels/panel_marks.h"
#include "panels/quick_search.h"
#include "panels/refresh.h"
#include "ui/edit_line.h"
#include "ui/help.h"

namespace {

int page() { return screen_rows - 5; }

std::string cursor_name() {
  const FileEntry* entry = local_cursor_entry();
  return entry != nullptr ? entry->name : "";
}

int navigate(CommandCode command) {
  quick_search.clear();
  move_cursor(command, local_dir.first, local_dir.cursor, entries_held(local_dir), page());
  local_dir.first = filled_first(local_dir.first, entries_held(local_dir), screen_rows);
  return REDRAW_ROWS;
}

int scroll_sideways(int by) {
  local_hscroll = std::max(0, local_hscroll + by);
  return REDRAW_ROWS;
}

// The cursor stays on the same name across the new order.
int sort_by(int mode, bool reverse) {
  const std::string name = cursor_name();
  if (reverse)
    local_sort_dir = -local_sort_dir;
  else
    local_sort = mode;
  sort_local_dir();
  locate_local_entry(name.c_str());
  return REDRAW_ALL;
}

int reread() {
  const std::string name = cursor_name();
  read_local_dir(nullptr);
  locate_local_entry(name.c_str());
  return REDRAW_ROWS;
}

// A failed change is not reported: the panel, read again afterwards, shows
// the directory the process is still in.
void enter(const char* target) {
  if (chdir(target) != 0) return;
}

// Changes to target (a failure leaves the old directory, read again) and
// puts the cursor on the directory just left when target leads up.
int go_to(const char* target) {
  const std::string before = local_dir.path;
  enter(target);
  read_local_dir(before.c_str());
  return REDRAW_ALL;
}

int enter_directory() {
  const FileEntry* entry = local_cursor_entry();
  if (entry == nullptr || !(entry->flags & FE_DIR)) return NO_REDRAW;
  return go_to(std::string(entry->name).c_str());
}

int go_root() {
  enter("/");
  read_local_dir(nullptr);
  return REDRAW_ROWS;
}

int change_directory() {
  std::string text = local_dir.path;
  if (entry_field(msg(M_ENTER_LOCAL_DIRECTORY), text, LOCAL_TEXT_SIZE, EF_DIRECTORY) != EDIT_CANCELLED &&
      !text.empty())
    change_local_dir(text.c_str());
  read_local_dir(nullptr);
  return REDRAW_ROWS;
}

int mark(MarkOp op) {
  mark_entries(local_dir, op);
  return REDRAW_ROWS;
}

int mark_by_filter(MarkOp op) {
  std::string pattern = "*";
  if (entry_field(msg(M_ENTER_SELECT_FILTER), pattern, LOCAL_TEXT_SIZE, 0) == EDIT_CANCELLED)
    return NO_REDRAW;
  mark_entries(local_dir, op, pattern.c_str());
  return REDRAW_ROWS;
}

// Toggles the mark of the file or directory under the cursor (a directory
// for upload-all-dirs) and moves down one entry.
int select_entry() {
  const int count = entries_held(local_dir);
  if (count == 0) return NO_REDRAW;
  FileEntry& entry = local_dir.entries[std::clamp(local_dir.cursor, 0, count - 1)];
  if ((entry.flags & (FE_FILE | FE_DIR)) && !is_parent_entry(entry)) entry.flags ^= FE_MARKED;
  local_dir.totals.forget();
  LocalDir& d = local_dir;
  d.cursor = std::min(d.cursor + 1, count - 1);
  d.first = std::max(d.first, std::min(d.first + 1, d.cursor - page()));
  return REDRAW_ALL;
}

int switch_to_cc() {
  return_mode = DM_LOCAL;
  display_mode = DM_CONTROL;
  cc_scroll = -1;
  return REDRAW_ALL;
}

int switch_local_remote() {
  display_mode = return_mode;
  return REDRAW_ALL;
}

int help() {
  show_help(M_HLP_LOCAL_PARSED);
  return NO_REDRAW;
}

// Sending files is the batch transfers' work; until they set the hook the
// key is not taken, and beeps.
int upload(void (*hook)()) {
  if (hook == nullptr) return -1;
  hook();
  return NO_REDRAW;
}

// What a command does and which parts of the screen it redraws: each action
// returns the parts, or -1 when it does not take the command after all.
struct LocalAction {
  CommandCode command;
  int (*run)();
};

constexpr LocalAction LOCAL_ACTIONS[] = {
    {CMD_CONTEXT_SENSITIVE_HELP, [] { return help(); }},
    {CMD_SCROLL_10_RIGHT, [] { return scroll_sideways(10); }},
    {CMD_SCROLL_10_LEFT, [] { return scroll_sideways(-10); }},
    {CMD_NAV_RIGHT, [] { return scroll_sideways(1); }},
    {CMD_NAV_LEFT, [] { return scroll_sideways(-1); }},
    {CMD_NAV_UP, [] { return navigate(CMD_NAV_UP); }},
    {CMD_NAV_DOWN, [] { return navigate(CMD_NAV_DOWN); }},
    {CMD_NAV_PAGE_UP, [] { return navigate(CMD_NAV_PAGE_UP); }},
    {CMD_NAV_PAGE_DOWN, [] { return navigate(CMD_NAV_PAGE_DOWN); }},
    {CMD_NAV_HOME, [] { return navigate(CMD_NAV_HOME); }},
    {CMD_NAV_END, [] { return navigate(CMD_NAV_END); }},
    {CMD_SWITCH_TO_CC, [] { return switch_to_cc(); }},
    {CMD_SWITCH_LOCAL_REMOTE, [] { return switch_local_remote(); }},
    {CMD_UPLOAD, [] { return upload(local_upload_hook); }},
    {CMD_UPLOAD_ALL_DIRS, [] { return upload(local_tree_upload_hook); }},
    {CMD_VIEW_INT, [] { return local_view(); }},
    {CMD_VIEW_EXT, [] { return REDRAW_ALL; }},
    {CMD_DELETE, [] { return local_delete(); }},
    {CMD_MKDIR, [] { return local_mkdir(); }},
    {CMD_RENAME, [] { return local_rename(); }},
    {CMD_SORT_NAME, [] { return sort_by(SORT_NAME, false); }},
    {CMD_SORT_EXT, [] { return sort_by(SORT_EXT, false); }},
    {CMD_SORT_TIME, [] { return sort_by(SORT_TIME, false); }},
    {CMD_SORT_SIZE, [] { return sort_by(SORT_SIZE, false); }},
    {CMD_SORT_UNSORT, [] { return sort_by(SORT_NONE, false); }},
    {CMD_SORT_REVERSE, [] { return sort_by(0, true); }},
    {CMD_REREAD, [] { return reread(); }},
    {CMD_ENTER_DIRECTORY, [] { return enter_directory(); }},
    {CMD_NAV_ENTER, [] { return enter_directory(); }},
    {CMD_GO_ROOT, [] { return go_root(); }},
    {CMD_GO_UP, [] { return go_to(".."); }},
    {CMD_CHANGE_DIRECTORY, [] { return change_directory(); }},
    {CMD_CHANGE_LOCAL_DRIVE, [] { return NO_REDRAW; }},
    {CMD_SELECT_ALL, [] { return mark(MARK_FILES); }},
    {CMD_DESELECT_ALL, [] { return mark(UNMARK_ALL); }},
    {CMD_SELECT, [] { return select_entry(); }},
    {CMD_SELECT_BY_FILTER, [] { return mark_by_filter(MARK_MATCHING); }},
    {CMD_DESELECT_BY_FILTER, [] { return mark_by_filter(UNMARK_MATCHING); }},
    {CMD_INVERT_SELECTION, [] { return mark(INVERT_FILES); }},
};

}  // namespace

int local_command(CommandCode command) {
  const auto* action = std::find_if(std::begin(LOCAL_ACTIONS), std::end(LOCAL_ACTIONS),
                                    [command](const LocalAction& a) { return a.command == command; });
  if (action == std::end(LOCAL_ACTIONS)) return 0;
  const int parts = action->run();
  if (parts < 0) return 0;
  redraw_later(parts);
  return 1;
}
