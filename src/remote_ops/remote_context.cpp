/*
 * Helpers shared by the remote panel's commands, each reading the current directory through
 * remote_panel_dir and each tolerating its absence. Lookups stay within entries_held rather than
 * the size of the entries vector.
 */
#include "remote_ops/remote_context.h"

#include <cstring>

#include "core/app.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"
#include "panels/quick_search.h"

FileEntry* cursor_entry() {
  RemoteDir* dir = remote_panel_dir();
  // A negative cursor or one at or past entries_held gives no entry, as does a missing directory.
  if (dir == nullptr || dir->cursor < 0 || dir->cursor >= entries_held(*dir)) return nullptr;
  return &dir->entries[dir->cursor];
}

const FileEntry* listed_entry(const char* name) {
  const RemoteDir* dir = remote_panel_dir();
  const int count = dir != nullptr ? entries_held(*dir) : 0;
  for (int i = 0; i < count; i++)
    if (std::strcmp(dir->entries[i].name, name) == 0) return &dir->entries[i];
  return nullptr;
}

std::string cursor_name() {
  const FileEntry* entry = cursor_entry();
  return entry != nullptr ? entry->name : "";
}

bool have_listing() {
  // A set-up site with a slot above 0 entered in the cache and a directory to show; the
  // placeholder slot 0 never counts as a listing.
  return site.set_up && site.cache.entered() && site.cache.current_slot() > 0 && remote_panel_dir() != nullptr;
}

int search_cleared(int parts) {
  quick_search.clear();
  return parts;
}

void show_site_status() {
  const RemoteDir* dir = remote_panel_dir();
  set_process_status("%s - %s", site.host.c_str(), dir != nullptr ? dir->path : "");
}
