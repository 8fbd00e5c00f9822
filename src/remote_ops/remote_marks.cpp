// Marking files and trees in the remote panel.
#include "remote_ops/remote_marks.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "config/command_ids.h"
#include "config/debug_log.h"
#include "config/messages.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/marked_count.h"
#include "panels/panel.h"
#include "panels/panel_marks.h"
#include "panels/refresh.h"
#include "remote_ops/remote_context.h"
#include "transfer/dircache.h"
#include "ui/bell.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "util/paths.h"

namespace {

constexpr int WALK_DONE_BELL = 2;

struct MarkRow {
  CommandCode command;
  MarkOp op;
  bool whole_cache;    // every cached directory, not only the current one
  bool asks_pattern;   // the names to (un)mark match a typed pattern
};

constexpr MarkRow kMarkRows[] = {
    {CMD_SELECT_ALL, MARK_FILES, false, false},
    {CMD_DESELECT_ALL, UNMARK_FILES, false, false},
    {CMD_INVERT_SELECTION, INVERT_FILES, false, false},
    {CMD_SELECT_ALLDIRS, MARK_FILES, true, false},
    {CMD_DESELECT_ALLDIRS, UNMARK_ALL, true, false},
    {CMD_SELECT_BY_FILTER, MARK_MATCHING, false, true},
    {CMD_DESELECT_BY_FILTER, UNMARK_MATCHING, false, true},
};

bool is_parent(const FileEntry& entry) { return std::strcmp(entry.name, "..") == 0; }

// A subdirectory that a walk enters: a name holding "/" would name another
// directory than the entry, so it is never walked nor looked for.
bool is_subdir(const FileEntry& entry) {
  return (entry.flags & FE_DIR) && !is_parent(entry) && std::strcmp(entry.name, ".") != 0 &&
         std::strchr(entry.name, '/') == nullptr;
}

int cached_slots() { return site.cache.count(); }

// The tree under the directory entry at the cursor of slot: marked without a
// question when it is all cached, else after walking it. False when the
// user or the walk stopped the command.
bool select_tree(int slot) {
  const int cursor = site.cache.slot(slot).cursor;
  const auto entry = [slot, cursor]() -> FileEntry& { return site.cache.slot(slot).entries[cursor]; };
  std::string tree = site.cache.slot(slot).path;
  path_join(tree, entry().name);
  if (entry().flags & FE_MARKED) {
    mark_tree(tree, 0);
    entry().flags &= ~FE_MARKED;
    site.cache.slot(slot).totals.forget();  // the status line counts marked directories
    return true;
  }
  const bool walk = !tree_is_cached(tree);
  int levels_cut = 0;
  if (walk) {
    if (!message_box(MB_YESNO, msg(M_WALK_TREE), tree.c_str())) return false;
    const std::string name = entry().name;
    const FtpResult result = walk_tree(site, name.c_str(), &levels_cut);
    site.cache.show(slot);  // the walk ends where it began; the panel must too
    if (result != FTP_OK) return false;
    ring_bell(WALK_DONE_BELL);
  }
  mark_tree(tree, 1);
  entry().flags |= FE_MARKED;
  site.cache.slot(slot).totals.forget();
  if (walk) {
    refresh_display(REDRAW_ROWS);  // the marks show under the boxes that follow
    // The tree is only partly marked: say so before the counts.
    if (levels_cut > 0) message_box(MB_INFO, msg(M_TREE_DEPTH_LIMIT), levels_cut);
    const MarkedCount count = count_marked(1);
    message_box(MB_INFO, msg(M_MARKED_STATISTICS), count_text(M_N_FILES, M_N_FILES1, count.files).c_str(),
                count_text(M_N_DIRS, M_N_DIRS1, count.dirs).c_str(), format_size(count.bytes));
  }
  return true;
}

}  // namespace

int tree_is_cached(const std::string& tree) {
  debug_log("walking...\n");
  const int slots = cached_slots();
  std::unordered_set<std::string_view> cached;
  for (int i = 1; i < slots; i++) cached.insert(site.cache.slot(i).path);
  bool any = false;
  for (int i = 1; i < slots; i++) {
    const RemoteDir& dir = site.cache.slot(i);
    if (!dir_contains(tree.c_str(), dir.path)) continue;
    any = true;
    const int count = entries_held(dir);
    for (int j = 0; j < count; j++) {
      const FileEntry& entry = dir.entries[j];
      if (!is_subdir(entry)) continue;
      debug_log("checking %s in %s\n", entry.name, dir.path);
      std::string wanted = dir.path;
      path_join(wanted, entry.name);
      if (cached.count(wanted)) continue;
      debug_log("walk: failed to find %s (current is %s, looked for %s) (%s, %s)\n", wanted.c_str(),
                tree.c_str(), entry.name, current_dir().path, cursor_name().c_str());
      return 0;
    }
  }
  return any;
}

void mark_tree(const std::string& tree, int mark) {
  const int slots = cached_slots();
  for (int i = 1; i < slots; i++) {
    RemoteDir& dir = site.cache.slot(i);
    if (!dir_contains(tree.c_str(), dir.path)) continue;
    dir.totals.forget();
    const int count = entries_held(dir);
    for (int j = 0; j < count; j++) {
      FileEntry& entry = dir.entries[j];
      if (!mark)
        entry.flags &= ~FE_MARKED;
      else if (!is_parent(entry) && (entry.flags & (FE_FILE | FE_DIR)))
        entry.flags |= FE_MARKED;
    }
  }
}

int select_entry() {
  FileEntry* entry = cursor_entry();
  if (entry == nullptr) return NO_REDRAW;
  const int slot = site.cache.current_slot();
  if (entry->flags & FE_FILE) entry->flags ^= FE_MARKED;
  site.cache.slot(slot).totals.forget();
  // A walk of the tree may have shown other views on the way.
  if (is_subdir(*entry) && !select_tree(slot)) return REDRAW_ALL;
  RemoteDir& dir = site.cache.slot(slot);
  dir.cursor = std::max(0, std::min(dir.cursor + 1, entries_held(dir) - 1));
  scroll_to_cursor();
  return REDRAW_ROWS;
}

int mark_command(CommandCode command) {
  const MarkRow* row = std::find_if(std::begin(kMarkRows), std::end(kMarkRows),
                                    [command](const MarkRow& r) { return r.command == command; });
  if (row == std::end(kMarkRows)) return NO_REDRAW;
  std::string pattern = "*";
  if (row->asks_pattern &&
      entry_field(msg(M_ENTER_SELECT_FILTER), pattern, INPUT_TEXT_SIZE, 0) == EDIT_CANCELLED)
    return NO_REDRAW;
  if (row->whole_cache) {
    for (int i = 0; i < cached_slots(); i++) mark_entries(site.cache.slot(i), row->op);
  } else {
    mark_entries(current_dir(), row->op, pattern.c_str());
  }
  return search_cleared(REDRAW_ROWS);
}
