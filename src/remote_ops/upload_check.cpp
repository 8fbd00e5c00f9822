// An upload never replaces a file on the server unasked: a batch follows the
// table downloads use, a single upload asks.
#include "remote_ops/upload_check.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "config/messages.h"
#include "ftp/exchange.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"
#include "remote_ops/remote_context.h"
#include "transfer/file_transfer.h"
#include "ui/bell.h"
#include "ui/dialog.h"
#include "util/paths.h"

namespace {

constexpr int ASK_FLAGS = 1;  // question in warning colours
constexpr int BELL_QUESTION = 1;

// "213 <size>" from SIZE: the file exists with that size. Many servers
// refuse SIZE in ASCII mode; there MDTM still tells whether it exists. A
// file the listing did not show is new on the server: its time counts as now.
FtpResult ask_server(const char* remote_name, RemoteTarget* target) {
  std::string path = current_dir().path;
  path_join(path, remote_name);
  int code = 0;
  std::string reply;
  FtpResult result = SendToServer(site, &code, &reply, "SIZE %s", path.c_str());
  if (result != FTP_OK) return result;
  long long size = 0;
  if (code == 2 && std::sscanf(reply.c_str(), "%*d %lld", &size) == 1 && size >= 0) {
    *target = RemoteTarget{true, size, std::time(nullptr)};
    return FTP_OK;
  }
  if (site.transfer_type != TYPE_ASCII) return FTP_OK;
  result = SendToServer(site, &code, nullptr, "MDTM %s", path.c_str());
  if (result == FTP_OK && code == 2) *target = RemoteTarget{true, 0, std::time(nullptr), false};
  return result;
}

FtpResult find_target(const char* remote_name, RemoteTarget* target) {
  *target = RemoteTarget{};
  if (const FileEntry* entry = listed_entry(remote_name)) {
    // STOR onto a directory fails on the server, which says so.
    if (!(entry->flags & FE_DIR)) *target = RemoteTarget{true, entry->size, listed_time(entry->time)};
    return FTP_OK;
  }
  return ask_server(remote_name, target);
}

RegetAction ask_user(const char* remote_name, std::int64_t local_size, const RemoteTarget& target) {
  ring_bell(BELL_QUESTION);
  const char* buttons = msg(M_UPLOAD_EXISTS_BUTTONS);
  const int answer =
      target.size_known
          ? ask_box(ASK_FLAGS, msg(M_UPLOAD_EXISTS), buttons, remote_name,
                    static_cast<unsigned long long>(local_size), static_cast<unsigned long long>(target.size))
          : ask_box(ASK_FLAGS, msg(M_UPLOAD_EXISTS_UNSIZED), buttons, remote_name);
  return upload_answer_action(answer);
}

RegetAction decide(const FileEntry& local, const char* remote_name, const RemoteTarget& target,
                   bool unattended) {
  if (!unattended) return ask_user(remote_name, local.size, target);
  // Without its size the remote file cannot be judged: it stays.
  if (!target.size_known) return RA_SKIP;
  return upload_unattended_action(local.size, target.size, listed_time(local.time), target.time);
}

}  // namespace

RegetAction upload_unattended_action(std::int64_t local_size, std::int64_t remote_size,
                                     std::time_t local_time, std::time_t remote_time) {
  const RegetAction action = unattended_action(remote_size, local_size, remote_time, local_time);
  return action == RA_RESUME ? RA_OVERWRITE : action;
}

RegetAction upload_answer_action(int answer) {
  return answer == 1 ? RA_OVERWRITE : answer == 2 ? RA_SKIP : RA_ABORT;
}

FtpResult upload_check(const FileEntry& local, const char* remote_name, bool unattended) {
  RemoteTarget target;
  const FtpResult result = find_target(remote_name, &target);
  if (result != FTP_OK || !target.exists) return result;
  const RegetAction action = decide(local, remote_name, target, unattended);
  return action == RA_OVERWRITE ? FTP_OK : action == RA_SKIP ? FTP_SKIPPED : FTP_ABORTED;
}
