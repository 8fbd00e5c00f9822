// Before a download: a local file of the same name is resumed, overwritten,
// renamed out of the way or kept, by a fixed table when nobody is asked.
#include "transfer/reget_check.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "config/messages.h"
#include "ftp/session.h"
#include "transfer/file_transfer.h"
#include "transfer/local_file.h"

namespace {

constexpr int NEW_NAME_SIZE = 1024;
// The question names a path of up to PATH_MAX bytes and two sizes.
constexpr int QUESTION_MAX = 8192;

// Rows: remote size less than, equal to, greater than the local size.
// Columns: local time earlier than, equal to, later than the remote time.
constexpr RegetAction UNATTENDED[3][3] = {
    {RA_OVERWRITE, RA_OVERWRITE, RA_SKIP},
    {RA_OVERWRITE, RA_SKIP, RA_SKIP},
    {RA_OVERWRITE, RA_RESUME, RA_RESUME},
};

template <typename T>
int order(T a, T b) {
  return a < b ? 0 : a == b ? 1 : 2;
}

FtpResult cannot_open(Session& s, const char* path) {
  if (!s.unattended) report_notice(s, NOTICE_ERROR, msg(M_CANT_OPEN_FOR_WRITING), path);
  return FTP_REFUSED;
}

// In ASCII mode the local file's length (LF line ends) is no offset into the
// server's data (CR LF): such a file is never resumed.
bool can_resume(Session& s) { return s.transfer_type != TYPE_ASCII; }

MessageId question_text(Session& s, std::int64_t local_size, std::int64_t remote_size) {
  if (remote_size > local_size) return can_resume(s) ? M_REGET_RENAME_CANCEL : M_OVERWRITE_RENAME_ASCII;
  return remote_size == local_size ? M_OVERWRITE_RENAME_CANCEL : M_OVERWRITE_RENAME_CANCEL4;
}

RegetAction ask_user(Session& s, const char* path, std::int64_t local_size, std::int64_t remote_size) {
  const bool larger = remote_size > local_size && can_resume(s);
  const MessageId text = question_text(s, local_size, remote_size);
  const MessageId buttons = larger ? M_REGET_RENAME_CANCEL5 : M_OVERWRITE_RENAME_CANCEL3;
  // All three texts take the path, the local size and the remote size.
  char question[QUESTION_MAX];
  std::snprintf(question, sizeof question, msg(text), path, static_cast<unsigned long long>(local_size),
                static_cast<unsigned long long>(remote_size));
  return answer_action(larger, s.observer->ask_existing_file(question, msg(buttons)));
}

// Moves old to a name that is neither old nor an existing file: the only
// copy of the user's data is never renamed onto itself or over another file.
bool rename_aside(const char* old_path, const std::string& new_path) {
  if (new_path.empty() || new_path == old_path) return false;
  if (renameat2(AT_FDCWD, old_path, AT_FDCWD, new_path.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: look first.
  struct stat st{};
  if (lstat(new_path.c_str(), &st) == 0) return false;
  return rename(old_path, new_path.c_str()) == 0;
}

// Asks for a new name for the file at path until one works or the user
// gives up (Esc: 3). Then a fresh file takes the old name.
FtpResult rename_and_create(Session& s, const char* path, int* fd) {
  std::string new_name = path;
  for (;;) {
    if (!s.observer->ask_text(msg(M_RENAME_LOCAL_FILE), new_name, NEW_NAME_SIZE, TEXT_FILE_NAME))
      return FTP_SKIPPED;
    if (rename_aside(path, new_name)) break;
    report_notice(s, NOTICE_ERROR, msg(M_CANNOT_RENAME), path, new_name.c_str());
  }
  *fd = create_new_file(path);
  return *fd < 0 ? cannot_open(s, path) : FTP_OK;
}

// The local file a download would write to, and the remote one it would
// resume.
struct Existing {
  const char* path;
  int fd;
  std::int64_t local_size, remote_size;
  std::time_t local_time, remote_time;
  const ResumeSource* source;
};

// Whether the local part is the start of the remote file: RV_SAME when
// there is nothing to check it against.
FtpResult verify_part(Session& s, const Existing& file, ResumeVerdict* verdict) {
  *verdict = RV_SAME;
  return file.source == nullptr ? FTP_OK : check_resume(s, *file.source, file.fd, file.local_size, verdict);
}

RegetAction stopped_action(FtpResult result) {
  return result == FTP_SKIPPED ? RA_SKIP : result == FTP_ABORTED ? RA_ABORT : RA_FAIL;
}

// The existing-file question without resume, with why.
RegetAction ask_not_resumable(Session& s, const Existing& file, ResumeVerdict verdict) {
  char question[QUESTION_MAX];
  std::snprintf(question, sizeof question, msg(M_REGET_NOT_START), file.path,
                static_cast<unsigned long long>(file.local_size), static_cast<unsigned long long>(file.remote_size),
                not_resumable_reason(verdict));
  return answer_action(false, s.observer->ask_existing_file(question, msg(M_OVERWRITE_RENAME_CANCEL3)));
}

// Asked: resume is offered only for a part that is the start of the remote file.
RegetAction decide_asked(Session& s, const Existing& file) {
  if (file.remote_size > file.local_size && can_resume(s)) {
    ResumeVerdict verdict = RV_SAME;
    const FtpResult checked = verify_part(s, file, &verdict);
    if (checked != FTP_OK) return stopped_action(checked);
    if (verdict != RV_SAME) return ask_not_resumable(s, file, verdict);
  }
  return ask_user(s, file.path, file.local_size, file.remote_size);
}

// Unattended: the table, and a resume it chooses only after the check; a
// part of other bytes is a differing file, overwritten.
RegetAction decide(Session& s, const Existing& file, ResumeVerdict* restarted) {
  if (!s.unattended) return decide_asked(s, file);
  const RegetAction action = unattended_action(file.local_size, file.remote_size, file.local_time, file.remote_time);
  if (action != RA_RESUME) return action;
  if (!can_resume(s)) return RA_OVERWRITE;
  const FtpResult checked = verify_part(s, file, restarted);
  if (checked != FTP_OK) return stopped_action(checked);
  return *restarted == RV_SAME ? RA_RESUME : RA_OVERWRITE;
}

}  // namespace

RegetAction unattended_action(std::int64_t local_size, std::int64_t remote_size,
                              std::time_t local_time, std::time_t remote_time) {
  return UNATTENDED[order(remote_size, local_size)][order(local_time, remote_time)];
}

RegetAction answer_action(bool remote_larger, int answer) {
  static constexpr RegetAction RESUME_OFFERED[] = {RA_RESUME, RA_OVERWRITE, RA_RENAME, RA_SKIP};
  static constexpr RegetAction NO_RESUME[] = {RA_OVERWRITE, RA_RENAME, RA_SKIP};
  if (remote_larger) return answer >= 1 && answer <= 4 ? RESUME_OFFERED[answer - 1] : RA_ABORT;
  return answer >= 1 && answer <= 3 ? NO_RESUME[answer - 1] : RA_ABORT;
}

FtpResult reget_open(Session& s, const char* path, int* fd, std::int64_t remote_size, std::time_t remote_time,
                     LocalStart* start, const ResumeSource* source, ResumeVerdict* restarted) {
  ResumeVerdict own_verdict = RV_SAME;
  if (restarted == nullptr) restarted = &own_verdict;
  *restarted = RV_SAME;
  *start = LS_CREATED;
  *fd = create_new_file(path);
  if (*fd >= 0) return FTP_OK;
  if (errno != EEXIST) return cannot_open(s, path);
  long long local_size = 0, local_time = 0;
  *fd = open_regular_file(path, O_RDWR, &local_size, &local_time);
  if (*fd < 0) return cannot_open(s, path);
  if (local_size == 0) {
    *start = LS_RESUME;  // nothing to keep or to lose: written from the start
    return FTP_OK;
  }
  const Existing file{path, *fd, local_size, remote_size, local_time, remote_time, source};
  const RegetAction action = decide(s, file, restarted);
  if (action == RA_RESUME || action == RA_OVERWRITE) {
    *start = action == RA_RESUME ? LS_RESUME : LS_OVERWRITE;
    if (action == RA_RESUME) lseek(*fd, 0, SEEK_END);
    return FTP_OK;
  }
  close(*fd);
  *fd = -1;
  if (action == RA_RENAME) {
    const FtpResult result = rename_and_create(s, path, fd);
    if (result == FTP_OK) *start = LS_CREATED;
    return result;
  }
  return action == RA_SKIP ? FTP_SKIPPED : action == RA_FAIL ? FTP_FAILED : FTP_ABORTED;
}

FtpResult reget_check(Session& s, const char* path, int* fd, std::int64_t remote_size, std::time_t remote_time) {
  LocalStart start = LS_CREATED;
  const FtpResult result = reget_open(s, path, fd, remote_size, remote_time, &start);
  if (result == FTP_OK && start == LS_OVERWRITE && ftruncate(*fd, 0) != 0) {
    close(*fd);
    *fd = -1;
    return cannot_open(s, path);
  }
  return result;
}
