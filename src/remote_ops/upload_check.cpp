// An upload never replaces a file on the server unasked: a batch follows the
// table downloads use, a single upload asks; a smaller remote file may be
// resumed, or the upload sent to another name.
#include "remote_ops/upload_check.h"

#include <string>

#include "config/messages.h"
#include "ftp/exchange.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"
#include "remote_ops/remote_context.h"
#include "transfer/file_transfer.h"
#include "transfer/upload_resume.h"
#include "ui/bell.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "util/paths.h"

namespace {

constexpr int ASK_FLAGS = 1;  // question in warning colours
constexpr int BELL_QUESTION = 1;
constexpr int UPLOAD_NAME_SIZE = 180;  // a typed remote name, NUL included

// The remote file at path as its SIZE told (size; -1 none): "213 <size>"
// means it exists with that size. Many servers refuse SIZE in ASCII mode;
// there MDTM still tells whether it exists. A file the listing did not show
// is new on the server: its time counts as now.
FtpResult judge_size(const std::string& path, std::int64_t size, RemoteTarget* target) {
  if (size >= 0) {
    *target = RemoteTarget{true, size, std::time(nullptr)};
    return FTP_OK;
  }
  if (site.transfer_type != TYPE_ASCII) return FTP_OK;
  int code = 0;
  const FtpResult result = SendToServer(site, &code, nullptr, "MDTM %s", path.c_str());
  if (result == FTP_OK && code == 2) *target = RemoteTarget{true, 0, std::time(nullptr), false};
  return result;
}

// remote_dir: null for the shown directory.
std::string remote_path(const char* remote_dir, const char* remote_name) {
  std::string path = remote_dir != nullptr ? remote_dir : current_dir().path;
  path_join(path, remote_name);
  return path;
}

// What the shown listing holds of remote_name; another directory's is not known.
const FileEntry* listed_in(const char* remote_dir, const char* remote_name) {
  return remote_dir == nullptr ? listed_entry(remote_name) : nullptr;
}

FtpResult find_target(const char* remote_dir, const char* remote_name, RemoteTarget* target,
                      const KnownSizes* known) {
  *target = RemoteTarget{};
  if (const FileEntry* entry = listed_in(remote_dir, remote_name)) {
    // STOR onto a directory fails on the server, which says so.
    if (!(entry->flags & FE_DIR)) *target = RemoteTarget{true, entry->size, listed_time(entry->time)};
    return FTP_OK;
  }
  const std::string path = remote_path(remote_dir, remote_name);
  if (known != nullptr) {
    if (const auto found = known->find(remote_name); found != known->end())
      return judge_size(path, found->second, target);
  }
  std::int64_t size = 0;
  const FtpResult result = ask_remote_size(site, path.c_str(), &size);
  if (result != FTP_OK) return result;
  return judge_size(path, size, target);
}

RegetAction ask_user(const char* remote_name, std::int64_t local_size, const RemoteTarget& target,
                     bool resumable) {
  ring_bell(BELL_QUESTION);
  const char* buttons = msg(resumable ? M_REGET_RENAME_CANCEL5 : M_UPLOAD_EXISTS_BUTTONS);
  const int answer =
      target.size_known
          ? ask_box(ASK_FLAGS, msg(resumable ? M_UPLOAD_RESUME : M_UPLOAD_EXISTS), buttons, remote_name,
                    static_cast<unsigned long long>(local_size), static_cast<unsigned long long>(target.size))
          : ask_box(ASK_FLAGS, msg(M_UPLOAD_EXISTS_UNSIZED), buttons, remote_name);
  return upload_answer_action(resumable, answer);
}

// Only a remote file known to be smaller is resumed, and only where the
// server can go on after its bytes.
bool can_resume(const FileEntry& local, const RemoteTarget& target) {
  return target.size_known && target.size < local.size && upload_resume_kind(site) != UR_NONE;
}

RegetAction decide(const FileEntry& local, const char* remote_name, const RemoteTarget& target,
                   bool unattended) {
  const bool resumable = can_resume(local, target);
  if (!unattended) return ask_user(remote_name, local.size, target, resumable);
  // Without its size the remote file cannot be judged: it stays.
  if (!target.size_known) return RA_SKIP;
  return upload_unattended_action(local.size, target.size, listed_time(local.time), target.time, resumable);
}

// The other remote name the upload goes to; false when the user gives up.
bool ask_other_name(std::string& name) {
  return entry_field(msg(M_ENTER_UPLOAD_AS), name, UPLOAD_NAME_SIZE, EF_FILE) != EDIT_CANCELLED && !name.empty();
}

}  // namespace

RegetAction upload_unattended_action(std::int64_t local_size, std::int64_t remote_size,
                                     std::time_t local_time, std::time_t remote_time, bool can_resume) {
  const RegetAction action = unattended_action(remote_size, local_size, remote_time, local_time);
  return action == RA_RESUME && !can_resume ? RA_OVERWRITE : action;
}

RegetAction upload_answer_action(bool resume_offered, int answer) {
  if (resume_offered) return answer_action(true, answer);
  return answer == 1 ? RA_OVERWRITE : answer == 2 ? RA_SKIP : RA_ABORT;
}

KnownSizes ask_unlisted_sizes(const std::vector<std::string>& names, const char* remote_dir) {
  std::vector<std::string> asked, paths;
  for (const std::string& name : names) {
    if (listed_in(remote_dir, name.c_str()) != nullptr) continue;
    asked.push_back(name);
    paths.push_back(remote_path(remote_dir, name.c_str()));
  }
  std::vector<std::int64_t> sizes;
  KnownSizes known;
  // Not all answered: each is asked again on its own.
  if (paths.empty() || ask_remote_sizes(site, paths, &sizes) != FTP_OK) return known;
  for (std::size_t i = 0; i < asked.size(); i++) known[asked[i]] = sizes[i];
  return known;
}

FtpResult upload_check(const FileEntry& local, const char* remote_name, bool unattended, UploadPlan* plan,
                       const KnownSizes* known, const char* remote_dir) {
  *plan = UploadPlan{remote_name, 0};
  for (;;) {
    RemoteTarget target;
    const FtpResult result = find_target(remote_dir, plan->remote_name.c_str(), &target, known);
    if (result != FTP_OK || !target.exists) return result;
    const RegetAction action = decide(local, plan->remote_name.c_str(), target, unattended);
    if (action == RA_RESUME) plan->resume_at = target.size;
    if (action == RA_RESUME || action == RA_OVERWRITE) return FTP_OK;
    if (action != RA_RENAME) return action == RA_SKIP ? FTP_SKIPPED : FTP_ABORTED;
    // The new name may be taken too: it is looked up and asked about in turn.
    if (!ask_other_name(plan->remote_name)) return FTP_SKIPPED;
  }
}
