// Index files: fetched when a directory is read or on request, and their
// descriptions attached to the entries they describe.
#include "remote_ops/remote_descriptions.h"

#include <memory>
#include <string>

#include "config/debug_log.h"
#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "ftp/cc_log.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"
#include "panels/refresh.h"
#include "remote_ops/remote_context.h"
#include "remote_ops/remote_view.h"
#include "ui/dialog.h"
#include "util/descriptions.h"

namespace {

// Largest index file fetched without the user choosing it.
constexpr std::uint64_t AUTO_INDEX_MAX = 1 << 20;

// The answers to M_LARGE_INDEX_FILE, by position in M_DESC_DOWNLOAD_OPTIONS.
enum LargeIndexAnswer : int { ANSWER_ESC = 0, ANSWER_LOAD = 1, ANSWER_NOT_NOW = 2, ANSWER_NEVER = 3 };

// The first entry, in panel order, named like an index file that is not a
// directory; -1 when there is none.
int find_index_file(const RemoteDir& dir) {
  const int count = entries_held(dir);
  for (int i = 0; i < count; i++)
    if (!(dir.entries[i].flags & FE_DIR) && is_index_file(dir.entries[i].name)) return i;
  return -1;
}

// Large by size, or slow at the rate of the last transfer.
bool index_is_large(std::int64_t size) {
  if (size >= static_cast<std::int64_t>(settings.desc_size_warn) * 1024) return true;
  return site.transfer_rate > 0 && static_cast<double>(size) / site.transfer_rate > settings.desc_time_warn;
}

}  // namespace

FtpResult attach_descriptions(int i, std::uint64_t limit, bool take_start) {
  const int slot = site.cache.current_slot();
  debug_log("attaching descriptions from %s\n", site.cache.slot(slot).entries[i].name);
  std::shared_ptr<std::string> contents = site.cache.slot(slot).entries[i].contents;
  if (contents == nullptr) {
    contents = std::make_shared<std::string>();
    const FtpResult result = fetch_file(slot, i, limit, *contents);
    if (result == FTP_TOO_LARGE && !take_start) return result;
    if (result != FTP_OK && result != FTP_TOO_LARGE) return result;
    // Only a whole file is kept for later.
    if (result == FTP_OK) site.cache.slot(slot).entries[i].contents = contents;
  }
  RemoteDir& dir = site.cache.slot(slot);
  const DescriptionIndex index(*contents);
  const int count = entries_held(dir);
  for (int j = 0; j < count; j++) {
    FileEntry& entry = dir.entries[j];
    const std::string description = index.describe(entry.name, static_cast<std::uint64_t>(entry.size));
    if (!description.empty()) entry.description = keep_text(dir, description);
  }
  return FTP_OK;
}

int offer_descriptions() {
  const RemoteDir* dir = remote_panel_dir();
  if (dir == nullptr) return 0;
  const int i = find_index_file(*dir);
  if (i < 0) return 0;
  const FileEntry& entry = dir->entries[i];
  // Picked without the user asking for it: never more than this is fetched.
  if (entry.size > static_cast<std::int64_t>(AUTO_INDEX_MAX)) {
    cc_log(site, msg(M_RESP_INDEX_TOO_LARGE), entry.name);
    return 0;
  }
  if (index_is_large(entry.size)) {
    const int answer = ask_box(0, msg(M_LARGE_INDEX_FILE), msg(M_DESC_DOWNLOAD_OPTIONS), entry.name,
                               format_size(static_cast<std::uint64_t>(entry.size)));
    if (answer == ANSWER_NEVER) settings.descriptions_on = 0;
    if (answer == ANSWER_ESC || answer == ANSWER_NOT_NOW || answer == ANSWER_NEVER) return 0;
  }
  const std::string name = entry.name;
  const FtpResult result = attach_descriptions(i, AUTO_INDEX_MAX, false);
  if (result == FTP_TOO_LARGE) cc_log(site, msg(M_RESP_INDEX_TOO_LARGE), name.c_str());
  return result == FTP_OK;
}

void auto_fetch_descriptions() {
  if (settings.descriptions_on == 1 && interactive) offer_descriptions();
}

int load_descriptions() {
  const FileEntry* entry = cursor_entry();
  if (entry == nullptr) return NO_REDRAW;
  if (entry->flags & FE_DIR) {
    message_box(MB_INFO, msg(M_CANT_USE_DIR_AS_INDEX_FILE), entry->name);
    return NO_REDRAW;
  }
  if (!message_box(MB_YESNO, msg(M_LOAD_DESCRIPTIONS), entry->name)) return NO_REDRAW;
  if (!confirm_fetch_start(*entry)) return NO_REDRAW;
  attach_descriptions(current_dir().cursor, mib_limit(settings.max_view_size), true);
  settings.descriptions_on = 1;
  return search_cleared(REDRAW_ROWS);
}
