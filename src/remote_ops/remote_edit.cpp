// Deleting, creating and renaming on the server. Each command first makes
// the directory it shows the server's current one and acts only when the
// server agreed, so a refused CWD never lets it act on another directory.
#include "remote_ops/remote_edit.h"

#include <arpa/inet.h>

#include <string>
#include <unordered_set>

#include "config/debug_log.h"
#include "config/messages.h"
#include "core/display.h"
#include "ftp/exchange.h"
#include "ftp/session.h"
#include "ftp/site_address.h"
#include "panels/browsing_session.h"
#include "panels/local_file_ops.h"
#include "panels/panel.h"
#include "panels/refresh.h"
#include "panels/status_popup.h"
#include "remote_ops/batch_progress.h"
#include "remote_ops/remote_context.h"
#include "transfer/dircache.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "util/paths.h"

namespace {

constexpr unsigned long NETWORK_MASK = 0xFFFFFF00ul;  // the first three octets

bool enter_shown_dir() { return reply_class_of("CWD", current_dir().path) == 2; }

std::string joined_lines(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : "\n") + name;
  return text;
}

void report_not_deleted(const std::vector<std::string>& names) {
  message_box(MB_ERROR, msg(M_CANT_DELETE), joined_lines(names).c_str());
}

void mark_named(const std::vector<std::string>& names) {
  const std::unordered_set<std::string> wanted(names.begin(), names.end());
  RemoteDir& dir = current_dir();
  dir.totals.forget();
  const int count = entries_held(dir);
  for (int i = 0; i < count; i++)
    if (wanted.count(dir.entries[i].name)) dir.entries[i].flags |= FE_MARKED;
}

std::vector<std::string> marked_names(const RemoteDir& dir) {
  std::vector<std::string> names;
  const int count = entries_held(dir);
  for (int i = 0; i < count; i++)
    if (dir.entries[i].flags & FE_MARKED) names.push_back(dir.entries[i].name);
  return names;
}

// What delete acts on: the marked files, else the entry under the cursor,
// with the name the cursor goes to afterwards.
// Taken by name before the server is asked anything: whatever the
// exchange does to the listing, only what the user confirmed is deleted.
struct DeleteTarget {
  std::string name;
  bool dir = false;
};
struct DeleteTargets {
  std::vector<DeleteTarget> targets;
  bool marked = false;
  std::string return_to;
};

DeleteTargets delete_targets(const RemoteDir& dir) {
  DeleteTargets t;
  const int count = entries_held(dir);
  for (int i = 0; i < count; i++)
    if ((dir.entries[i].flags & (FE_MARKED | FE_FILE)) == (FE_MARKED | FE_FILE))
      t.targets.push_back({dir.entries[i].name, false});
  t.marked = !t.targets.empty();
  if (t.marked || cursor_entry() == nullptr || is_parent_entry(*cursor_entry())) return t;
  const int cursor = dir.cursor;
  t.targets.push_back({dir.entries[cursor].name, (dir.entries[cursor].flags & FE_DIR) != 0});
  if (cursor + 1 < count)
    t.return_to = dir.entries[cursor + 1].name;
  else if (cursor > 0)
    t.return_to = dir.entries[cursor - 1].name;
  return t;
}

// What the server refused to delete, with its own words for the last refusal.
struct Refusals {
  std::vector<std::string> names;
  std::string reply;
};

// Deletes the targets; what the server refused keeps its mark and is returned.
Refusals delete_each(RemoteDir& dir, const DeleteTargets& t) {
  Refusals refused;
  dir.totals.forget();
  for (const DeleteTarget& target : t.targets) {
    if (reply_class_of(target.dir ? "RMD" : "DELE", target.name.c_str()) != 2) {
      refused.names.push_back(target.name);
      refused.reply = last_reply(site);
      continue;
    }
    const int count = entries_held(dir);
    for (int i = 0; i < count; i++)
      if (target.name == dir.entries[i].name) dir.entries[i].flags &= ~FE_MARKED;
  }
  return refused;
}

void report_refused(const Refusals& refused) {
  if (refused.reply.empty())  // nothing heard: the connection failed
    report_not_deleted(refused.names);
  else
    message_box(MB_ERROR, msg(M_DELETE_REFUSED), joined_lines(refused.names).c_str(),
                refused.reply.c_str());
}

// Many servers let RNTO replace an existing file without a word: the shown
// listing tells whether the new name is taken, and the user decides.
bool may_replace(const std::string& old_name, const std::string& new_name) {
  if (new_name == old_name || listed_entry(new_name.c_str()) == nullptr) return true;
  return message_box(MB_WARN | MB_YESNO | MB_DEFAULT_NO, msg(M_RENAME_EXISTS), new_name.c_str(), old_name.c_str()) != 0;
}

}  // namespace

int reply_class_of(const char* verb, const char* arg) {
  int code = 0;
  if (SendToServer(site, &code, nullptr, "%s %s", verb, arg) != FTP_OK) return 0;
  return code;
}

bool near_network(in_addr remote, in_addr local) {
  return (ntohl(remote.s_addr) & NETWORK_MASK) == (ntohl(local.s_addr) & NETWORK_MASK);
}

void reread_after_change(const char* name, const std::vector<std::string>* marked) {
  // Drawn now: the panel is seen under the question and during the reread.
  refresh_display(REDRAW_ALL);
  in_addr remote4{}, local4{};  // zero for IPv6 sites
  const bool ipv4 = ipv4_address(site.remote_address, &remote4) && ipv4_address(site.local_address, &local4);
  const unsigned long remote = ntohl(remote4.s_addr);
  const unsigned long local = ntohl(local4.s_addr);
  debug_log("checking whether our sites are on the same network.\n"
            "remote_ip = %lx, local_ip = %lx, masked: %lx, %lx\n",
            remote, local, remote & NETWORK_MASK, local & NETWORK_MASK);
  const bool near = ipv4 ? near_network(remote4, local4)
                         : same_ipv6_network(site.remote_address, site.local_address);
  if (near ||
      message_box(MB_YESNO, "%s", msg(M_REREAD_REMOTE_DIR))) {
    if (enter_shown_dir() && reread_current_dir(site) == FTP_OK && marked != nullptr) mark_named(*marked);
    if (name != nullptr) locate_remote_entry(name);
  }
  show_site_status();
}

int delete_remote() {
  RemoteDir& dir = current_dir();
  const DeleteTargets targets = delete_targets(dir);
  if (targets.targets.empty()) return NO_REDRAW;
  if (!targets.marked && refuse_cut_name(cursor_entry())) return REDRAW_ALL;
  const int marked = targets.marked ? static_cast<int>(targets.targets.size()) : 0;
  if (!message_box(MB_WARN | MB_YESNO, "%s", delete_question(marked, targets.targets[0].name.c_str()).c_str()))
    return NO_REDRAW;
  std::vector<std::string> names;
  for (const DeleteTarget& target : targets.targets) names.push_back(target.name);
  if (!enter_shown_dir()) {
    report_not_deleted(names);
    return REDRAW_ROWS;
  }
  if (targets.marked) {
    display_mode = DM_CONTROL;  // the user watches the exchange
    refresh_display(REDRAW_ALL);  // shown before the deletions wait on the server
  }
  const Refusals refused = delete_each(dir, targets);
  display_mode = DM_REMOTE;
  const std::vector<std::string> still_marked = marked_names(dir);
  reread_after_change(targets.return_to.c_str(), &still_marked);
  if (!refused.names.empty()) report_refused(refused);
  return REDRAW_ALL;
}

int mkdir_remote() {
  std::string name;
  if (entry_field(msg(M_MKDIR_ENTER_NAME), name, INPUT_TEXT_SIZE, EF_FILE) == EDIT_CANCELLED || name.empty())
    return NO_REDRAW;
  status_popup("%s", msg(M_MKDIR_CREATING));
  std::string path = current_dir().path;
  path_join(path, name);
  if (reply_class_of("MKD", path.c_str()) == 2)
    reread_after_change(name.c_str());
  else
    message_box(MB_ERROR, msg(M_CANT_CREATE_DIRECTORY), path.c_str());
  return search_cleared(REDRAW_ROWS);
}

int rename_remote() {
  const FileEntry* entry = cursor_entry();
  if (refuse_cut_name(entry)) return REDRAW_ALL;
  if (entry == nullptr || !(entry->flags & (FE_FILE | FE_DIR)) || is_parent_entry(*entry)) return NO_REDRAW;
  const std::string old_name = entry->name;
  std::string new_name = old_name;
  if (entry_field(msg(M_ENTER_NEWNAME), new_name, INPUT_TEXT_SIZE, EF_FILE) == EDIT_CANCELLED ||
      new_name.empty() || !may_replace(old_name, new_name))
    return NO_REDRAW;
  // RNTO only once the server holds the old name: RNFR answered "go on".
  if (enter_shown_dir() && reply_class_of("RNFR", old_name.c_str()) == 3 &&
      reply_class_of("RNTO", new_name.c_str()) == 2)
    reread_after_change(new_name.c_str());
  else
    message_box(MB_ERROR, msg(M_RENAME_FAILED), old_name.c_str(), new_name.c_str());
  return search_cleared(REDRAW_ROWS);
}
