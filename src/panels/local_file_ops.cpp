// The local panel's commands that change or open files: make a directory,
// rename, delete, view.
#include "panels/local_file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/messages.h"
#include "panels/local_dir.h"
#include "panels/panel.h"
#include "panels/refresh.h"
#include "transfer/dircache.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/viewer.h"

namespace {

// Renames old_name to new_name, never over an existing file: a rename must
// not cost the user the file that already has the new name.
int rename_no_replace(const char* old_name, const char* new_name) {
  // With RENAME_NOREPLACE the kernel refuses in one step when new_name exists, so no file can
  // appear between a check and the rename.
  if (renameat2(AT_FDCWD, old_name, AT_FDCWD, new_name, RENAME_NOREPLACE) == 0) return 0;
  // Only EINVAL and ENOSYS fall back; any other errno, EEXIST included, counts as failure.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the flag: check, then rename.
  struct stat st;
  // lstat rather than stat, so a symbolic link named new_name counts as existing even when it
  // points nowhere.
  if (lstat(new_name, &st) == 0) return -1;
  return rename(old_name, new_name);
}

// ".." can carry FE_MARKED and is still never counted or deleted as a mark.
bool deletable_mark(const FileEntry& entry) { return (entry.flags & FE_MARKED) && !is_parent_entry(entry); }

int marked_count() {
  int marked = 0;
  const int count = entries_held(local_dir);
  for (int i = 0; i < count; i++) marked += deletable_mark(local_dir.entries[i]) ? 1 : 0;
  return marked;
}

void delete_entry(const FileEntry& entry) {
  if (!(entry.flags & FE_DIR)) {
    unlink(entry.name);
    return;
  }
  // rmdir removes only an empty directory; a non-empty one stays and is reported.
  if (rmdir(entry.name) != 0) message_box(MB_ERROR, msg(M_CANT_DELETE), entry.name);
}

// A marked directory goes as the one under the cursor would: only when empty.
void delete_marked() {
  const int count = entries_held(local_dir);
  for (int i = 0; i < count; i++)
    if (deletable_mark(local_dir.entries[i])) delete_entry(local_dir.entries[i]);
}

}  // namespace

bool is_parent_entry(const FileEntry& entry) { return std::strcmp(entry.name, "..") == 0; }

std::string delete_question(int marked, const char* name) {
  // With marks the question gives only the count; name is not used.
  if (marked > 0) return count_text(M_REALLY_DELETE_MARKED, M_REALLY_DELETE_MARKED1, marked);
  char text[8192];
  std::snprintf(text, sizeof text, msg(M_REALLY_DELETE_ONE), name);
  return text;
}

const FileEntry* local_cursor_entry() {
  const int cursor = local_dir.cursor;
  // Bounded by entries_held, not count, so a count larger than the entries held gives no entry.
  if (cursor < 0 || cursor >= entries_held(local_dir)) return nullptr;
  return &local_dir.entries[cursor];
}

int local_mkdir() {
  std::string name;
  // Cancel or an empty name returns 0: nothing changed, nothing to redraw.
  if (entry_field(msg(M_MKDIR_ENTER_NAME), name, LOCAL_TEXT_SIZE, EF_FILE) == EDIT_CANCELLED ||
      name.empty())
    return 0;
  // A slash would make a directory somewhere below, not here.
  if (name.find('/') != std::string::npos) {
    message_box(MB_ERROR, msg(M_MKDIR_NAME_SLASH), name.c_str());
    return REDRAW_ALL;
  }
  // The mode 0777 is narrowed by the process umask.
  if (mkdir(name.c_str(), 0777) != 0) {
    message_box(MB_ERROR, msg(M_CANT_CREATE_LOCAL_DIR), name.c_str(), std::strerror(errno));
    return REDRAW_ALL;
  }
  // Rereading, then locating by name, puts the cursor on the directory just made.
  read_local_dir(nullptr);
  locate_local_entry(name.c_str());
  return REDRAW_ALL;
}

int local_rename() {
  const FileEntry* entry = local_cursor_entry();
  // Only files and directories can be renamed; other kinds and ".." return 0 without a prompt.
  if (entry == nullptr || !(entry->flags & (FE_FILE | FE_DIR)) || is_parent_entry(*entry)) return 0;
  const std::string old_name = entry->name;
  std::string new_name = old_name;
  if (entry_field(msg(M_ENTER_NEWNAME), new_name, LOCAL_TEXT_SIZE, EF_FILE) == EDIT_CANCELLED ||
      new_name.empty())
    return 0;
  // An unchanged name skips the rename but still rereads the directory.
  if (new_name != old_name && rename_no_replace(old_name.c_str(), new_name.c_str()) != 0) {
    message_box(MB_ERROR, msg(M_RENAME_FAILED), old_name.c_str(), new_name.c_str());
    return REDRAW_ALL;
  }
  read_local_dir(nullptr);
  locate_local_entry(new_name.c_str());
  return REDRAW_ALL;
}

int local_delete() {
  const int marked = marked_count();
  const FileEntry* entry = local_cursor_entry();
  if (!marked && (entry == nullptr || is_parent_entry(*entry))) return 0;
  // With marks, entry may be null, so "" is passed in place of its name.
  if (!message_box(MB_YESNO | MB_WARN, "%s", delete_question(marked, marked ? "" : entry->name).c_str())) return 0;
  std::string back;
  if (marked) {
    delete_marked();
  } else {
    // The name to return to is taken while the entry is still listed.
    back = name_after_delete(local_dir);
    delete_entry(*entry);
  }
  read_local_dir(nullptr);
  locate_local_entry(back.c_str());
  return REDRAW_ALL;
}

int local_view() {
  const FileEntry* entry = local_cursor_entry();
  if (entry != nullptr && (entry->flags & FE_FILE)) {
    std::string data;
    // A negative length means the file could not be loaded; nothing is shown, yet the screen is
    // still redrawn.
    const std::int64_t length = load_file(entry->name, data);
    if (length >= 0) view_file_text(data, entry->name);
  }
  return REDRAW_ALL;
}
