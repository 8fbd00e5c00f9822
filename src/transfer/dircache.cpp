// The directory cache: every directory entered stays cached, so going back
// to it costs no traffic; only new directories and rereads reach the server.
#include "transfer/dircache.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

#include "config/debug_log.h"
#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/session.h"
#include "ftp/site_address.h"
#include "transfer/early_command.h"
#include "transfer/listing.h"
#include "transfer/listing_mlsd.h"
#include "transfer/transfer2.h"
#include "util/paths.h"
#include "util/pool.h"

FtpResult list_into(Session& s, std::string& text, const std::string& command, const std::string& enter) {
  TransferProgress batch;
  batch.start = time_now();
  int files_done = 0;
  ListingLineCutter lines;
  AskAhead ahead;
  ahead.dir = enter;
  // The limit bounds the memory the text takes.
  return transfer2(s, TRANSFER_RECEIVE, command.c_str(), ReceiveSink(text, &lines), 0, DISPLAY_POPUP,
                   &batch, 1, &files_done, msg(M_DIRECTORY_LISTING), 0, nullptr,
                   mib_limit(thread_settings().max_listing_size), enter.empty() ? nullptr : &ahead);
}

namespace {

// These servers name their directories in their own form: only PWD tells
// the path they settled on.
bool names_dirs_itself(int kind) {
  return kind == SK_OS2 || kind == SK_OS2_NEOLOGIC || kind == SK_WINDOWS_NT;
}

void show_current_in_status(Session& s) {
  report_process_status(s, "%s - %s", s.host.c_str(), s.cache.current().path);
}

// The server's answer as a normalised path.
FtpResult ask_server_dir(Session& s, std::string& path) {
  FtpResult result = get_dirname(s, path);
  if (result == FTP_OK) normalize_path(path);
  return result;
}

// Whether the directory a listing was to enter first (none: empty) was
// entered: a refusal there is no refusal of the listing command.
bool entered(const Session& s, const std::string& enter) { return enter.empty() || s.server_dir == enter; }

// CWD to a path not yet cached. Returns an FtpResult; path may change to
// the server's own name for it.
FtpResult enter_on_server(Session& s, std::string& path) {
  report_status(s, msg(M_CHANGING_DIRECTORY), path.c_str());
  int code = 0;
  FtpResult result = SendToServer(s, &code, nullptr, "CWD %s", path.c_str());
  if (result != FTP_OK) return result;
  if (code != 2) {
    if (s.cache.entered()) return FTP_REFUSED;
    return ask_server_dir(s, path);  // before the first directory: wherever the server is
  }
  return names_dirs_itself(s.server_kind) ? ask_server_dir(s, path) : FTP_OK;
}

std::string list_command(Session& s) {
  std::string command = "LIST";
  if (s.server_kind == SK_UNIX && list_options_wanted(s)) command += thread_settings().list_options;
  return command;
}

// The listing's text straight into memory, its long lines cut as they come.

// Many servers (stock pyftpdlib among them) take "-lLa" for a path and
// refuse it for good: such a refusal is tried again without the options,
// and the rest of this session lists without them.
FtpResult list_with_fallback(Session& s, std::string& text, const std::string& enter) {
  const std::string command = list_command(s);
  FtpResult result = list_into(s, text, command, enter);
  if (result != FTP_REFUSED || !entered(s, enter) || command == "LIST" || reply_class(last_reply(s)) != 5)
    return result;
  s.list_options_refused = true;
  cc_log(s, "%s", msg(M_RESP_LIST_WITHOUT_OPTIONS));
  text.clear();
  return list_into(s, text, "LIST", enter);
}

// MLSD where the server offers it, the settings allow it and it has not
// failed on this site.
bool mlsd_wanted(const Session& s) {
  if (!s.features.mlst || s.mlsd_refused) return false;
  for (const char* never : {"no", "off", "0"})
    if (strcasecmp(thread_settings().use_mlsd.c_str(), never) == 0) return false;
  return true;
}

// Whether an MLSD listing failed in a way LIST may not: the server refused
// the command for good (at once, or after its data), or sent something that
// is no machine listing.
bool mlsd_failed(const Session& s, FtpResult result, const std::string& text) {
  if (result == FTP_REFUSED || result == FTP_FAILED) return s.connected && reply_class(last_reply(s)) == 5;
  return result == FTP_OK && !mlsd_readable(text);
}

// An MLSD that ended badly after its data with the connection kept (a 4xx,
// a 426): this directory is listed by LIST, and MLSD stays for the next.
bool mlsd_failed_once(const Session& s, FtpResult result) {
  return result == FTP_FAILED && s.connected && reply_class(last_reply(s)) == 4;
}

// The listing by MLSD, falling back to LIST (for the rest of the session
// when the server refused it) when MLSD fails; *machine tells which form
// text is in.
FtpResult list_any(Session& s, std::string& text, bool* machine, const std::string& enter) {
  *machine = mlsd_wanted(s);
  if (!*machine) return list_with_fallback(s, text, enter);
  const FtpResult result = list_into(s, text, "MLSD", enter);
  if (!entered(s, enter)) return result;
  if (mlsd_failed_once(s, result)) {
    cc_log(s, msg(M_RESP_MLSD_FAILED_ONCE), last_reply(s).c_str());
  } else {
    if (!mlsd_failed(s, result, text)) return result;
    s.mlsd_refused = true;
    cc_log(s, "%s", msg(M_RESP_MLSD_REFUSED));
  }
  text.clear();
  *machine = false;
  return list_with_fallback(s, text, enter);
}

// Receives the listing into text. Returns an FtpResult; on failure text is
// empty and its memory given back.
FtpResult receive_listing(Session& s, std::string& text, bool* machine, const std::string& enter) {
  const FtpResult result = list_any(s, text, machine, enter);
  debug_log("directory contents transferred\n");
  if (result != FTP_OK) std::string().swap(text);
  // A refusal in the server's own words: otherwise the panel just stays as it was.
  const int cls = reply_class(last_reply(s));
  if (result == FTP_REFUSED && entered(s, enter) && s.observer->user_present() && (cls == 4 || cls == 5))
    report_notice(s, NOTICE_ERROR, msg(M_LISTING_REFUSED), last_reply(s).c_str());
  return result;
}

// Room for size bytes; false when memory cannot be had.
bool allocate(std::string& text, std::int64_t size) {
  if (static_cast<std::uint64_t>(size) >= text.max_size()) return false;
  try {
    text.reserve(static_cast<std::size_t>(size));
    use_huge_pages(text.data(), static_cast<std::size_t>(size));
    text.assign(static_cast<std::size_t>(size), '\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Whether entering name from the current directory needs no slot the cache
// cannot give: a full cache would otherwise end the program in the middle of
// a walk.
bool cache_has_room_for(Session& s, const char* name) {
  if (!s.cache.full()) return true;
  const DirTarget t = dir_target(name, s.cache.entered(), s.cache.current().path);
  return t.action == DT_PATH && s.cache.find(t.path) != 0;
}

// Only real subdirectories are walked: a name holding a separator, "." or
// ".." would name some other directory than the entry, maybe outside the tree.
bool walkable(Session& s, const FileEntry& entry) {
  if (!(entry.flags & FE_DIR) || std::strcmp(entry.name, ".") == 0 || std::strcmp(entry.name, "..") == 0)
    return false;
  if (is_plain_remote_name(entry.name)) return true;
  cc_log(s, msg(M_RESP_NOT_WALKED), entry.name);
  return false;
}

// What one walk has seen: the slots it walked (a directory it reaches again,
// through a link or a server that did not move, is not walked twice) and
// whether it stopped at the depth limit.
struct Walk {
  std::unordered_set<int> walked;
  bool cut = false;
};

FtpResult change_dir_to(Session& s, const char* target_text, std::string* refusal, bool enter_with_listing);

// The server ended the connection while the listing of path was read. A
// connection Tarn ended itself (Esc, a timeout, a data connection that never
// came) is told in the control-connection log, which the user is shown.
void tell_if_closed_by_server(Session& s, FtpResult result, unsigned closes_before, const std::string& path) {
  if (result != FTP_OK && s.server_closes != closes_before && !s.connected && s.observer->user_present())
    report_notice(s, NOTICE_ERROR, msg(M_LISTING_CONNECTION_LOST), path.c_str());
}

// A walk enters each directory in the same packet as its listing.
FtpResult walk_below(Session& s, const char* directory, int depth, Walk& walk) {
  if (depth > WALK_DEPTH_MAX) {
    debug_log("walk: %s is too deep, not entered\n", directory);
    walk.cut = true;
    return FTP_OK;
  }
  if (!cache_has_room_for(s, directory)) {
    show_cache_full(s);
    return FTP_FAILED;
  }
  const int from = s.cache.current_slot();
  FtpResult result = change_dir_to(s, directory, nullptr, true);
  if (result != FTP_OK) return result;
  // Slots never move, but the cache may grow (and reallocate) below: keep
  // indices, not references.
  const int slot = s.cache.current_slot();
  if (!walk.walked.insert(slot).second) {
    if (slot != from) change_dir(s, "..");
    return FTP_OK;
  }
  for (int i = 0; i < s.cache.slot(slot).count; ++i) {
    const FileEntry& entry = s.cache.slot(slot).entries[i];
    if (!walkable(s, entry)) continue;
    const std::string name = entry.name;
    result = walk_below(s, name.c_str(), depth + 1, walk);
    if (escape_pressed(s)) result = FTP_ABORTED;
    if (result == FTP_FAILED || result == FTP_ABORTED) break;
  }
  change_dir(s, "..");
  return result;
}

}  // namespace

bool list_options_wanted(const Session& s) { return thread_settings().use_list_options && !s.list_options_refused; }

FtpResult change_dir(Session& s, const char* target_text, std::string* refusal) {
  return change_dir_to(s, target_text, refusal, false);
}

namespace {

FtpResult change_dir_to(Session& s, const char* target_text, std::string* refusal, bool enter_with_listing) {
  const std::string target = target_text != nullptr ? target_text : "";
  if (s.cache.empty() || target.size() > DIR_PATH_MAX) return FTP_FAILED;

  DirTarget t = dir_target(target, s.cache.entered(), s.cache.current().path);
  std::string path = std::move(t.path);
  if (t.action == DT_CWD_PWD) {
    const FtpResult result = SendToServer(s, nullptr, nullptr, "CWD %s", target.c_str());
    if (result != FTP_OK) return result;
  }
  if (t.action != DT_PATH) {
    const FtpResult result = ask_server_dir(s, path);
    if (result != FTP_OK) return result;
  }
  if (path.size() > DIR_PATH_MAX) return FTP_FAILED;

  if (const int slot = s.cache.find(path); slot != 0) {
    s.cache.show(slot);
    show_current_in_status(s);
    s.observer->dir_changed();
    return FTP_OK;
  }
  // A directory entered in the same packet as its listing, where the
  // server's own name for it is not needed.
  const bool together = enter_with_listing && t.action == DT_PATH && s.cache.entered() &&
                        !names_dirs_itself(s.server_kind) && pipelining_possible(s) && !s.enter_alone;
  if (t.action == DT_PATH && !together) {
    const FtpResult result = enter_on_server(s, path);
    if (result == FTP_REFUSED && refusal != nullptr) *refusal = last_reply(s);
    if (result != FTP_OK) return result;
  }

  const int remembered = s.cache.current_slot();
  const unsigned closes = s.server_closes;
  const FtpResult result = retrieve_dir(s, path.c_str(), -1, together ? path : std::string());
  if (result == FTP_REFUSED && together && !entered(s, path) && refusal != nullptr) *refusal = last_reply(s);
  if (result != FTP_OK) s.cache.show(remembered);
  // The panel stays where it was; the user is told why it did not move. A
  // tree walk says for itself what it could not enter.
  if (!enter_with_listing) tell_if_closed_by_server(s, result, closes, path);
  show_current_in_status(s);
  s.observer->dir_changed();
  s.observer->status_done();
  return result;
}

}  // namespace

FtpResult get_dirname(Session& s, std::string& out) {
  report_status(s, "%s", msg(M_QUERYING_DIR));
  int code = 0;
  std::string reply;
  const FtpResult result = SendToServer(s, &code, &reply, "PWD");
  if (result != FTP_OK) return result;
  if (code != 2) {
    if (s.observer->user_present()) report_notice(s, NOTICE_ERROR, "%s", msg(M_CANT_GUESS_CURDIR));
    out.assign(1, '.');  // not = ".": GCC 12 warns falsely (-Wrestrict) on that
    return FTP_OK;
  }
  if (reply.size() > PWD_REPLY_MAX) reply.resize(PWD_REPLY_MAX);
  if (dirname_from_reply(reply, out) != FTP_OK) return FTP_FAILED;
  debug_log("get_dirname: returning [%s]\n", out.c_str());
  return FTP_OK;
}

FtpResult retrieve_dir(Session& s, const char* path, int slot, const std::string& enter) {
  if (slot != -1 && slot != s.cache.current_slot()) engine_fatal(s, "retrieve_dir: slot %d isn't current", slot);
  report_status(s, "%s", msg(M_RETRIEVING_FILELIST));
  std::string text;
  bool machine = false;
  const FtpResult result = receive_listing(s, text, &machine, enter);
  if (result == FTP_TOO_LARGE && s.observer->user_present())
    report_notice(s, NOTICE_ERROR, msg(M_LISTING_TOO_LARGE), path, std::max(thread_settings().max_listing_size, 1));
  if (result != FTP_OK) return result;
  // Growth left room at the end; the rows keep the text for as long as the
  // listing is cached.
  if (text.capacity() - text.size() > text.size() / 8) text.shrink_to_fit();
  // Some Windows NT servers list in Unix style, owner and group included.
  if (!machine && s.server_kind == SK_WINDOWS_NT && text.find("owner") != std::string::npos &&
      text.find("group") != std::string::npos)
    s.server_kind = SK_NT_UNIX;

  // The path may live in the slot that the parser reloads.
  const std::string dir_path = path;
  // The text becomes the storage of the rows, so it is handed over, not copied.
  const int form = machine ? LISTING_MLSD : listing_form(s.server_kind);
  if (parse_listing_in_form(s, form, std::move(text), slot, dir_path.c_str()) != 0)
    engine_fatal(s, " Internal error: wrong systemtype ");
  s.cache.current().path = keep_text(s.cache.current(), dir_path);
  s.observer->listing_read();
  return FTP_OK;
}

std::int64_t load_file(const char* name, std::string& contents, std::int64_t most) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) return -1;
  struct stat info;
  // Only a regular file has a size to trust (a directory's can be absurd).
  std::int64_t size = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fd_size(fd) : -1;
  if (most >= 0 && size > most) size = most;
  std::int64_t got = 0;
  if (size >= 0 && !allocate(contents, size)) size = -1;
  while (size >= 0 && got < size) {
    const ssize_t n = read(fd, contents.data() + got, static_cast<std::size_t>(size - got));
    if (n <= 0) break;
    got += n;
  }
  close(fd);
  if (size < 0 || got != size) {
    contents = std::string();
    return -1;
  }
  return size;
}

FtpResult walk_tree(Session& s, const char* directory, int* levels_cut) {
  Walk walk;
  const FtpResult result = walk_below(s, directory, 1, walk);
  if (levels_cut != nullptr) *levels_cut = walk.cut ? WALK_DEPTH_MAX : 0;
  return result;
}

FtpResult reread_current_dir(Session& s) {
  const std::string path = s.cache.current().path;
  const unsigned closes = s.server_closes;
  const FtpResult result = retrieve_dir(s, path.c_str(), s.cache.current_slot());
  tell_if_closed_by_server(s, result, closes, path);
  return result;
}
