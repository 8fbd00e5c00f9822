// An upload resumed after what the server holds is checked before it counts
// as done: a server that took APPE or REST but kept the wrong bytes must not
// leave a file that only looks whole.
#include "transfer/upload_resume.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/debug_log.h"
#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/features.h"
#include "ftp/session.h"
#include "ftp/together.h"
#include "transfer/dircache.h"
#include "transfer/listing.h"
#include "util/paths.h"

namespace {

constexpr std::int64_t NO_SIZE = -1;

// The size the current directory's listing gives remote_name, or NO_SIZE.
// Read afresh: the panel's listing was read before the upload.
std::int64_t listed_size(Session& s, const char* remote_name) {
  std::string text;
  if (list_into(s, text, "LIST") != FTP_OK) return NO_SIZE;
  const std::time_t now_seconds = std::time(nullptr);
  std::tm now{};
  localtime_r(&now_seconds, &now);
  std::vector<FileEntry> entries;
  ListingStore store;
  if (read_listing(s.server_kind, std::move(text), "", now, entries, store) != 0) return NO_SIZE;
  for (const FileEntry& entry : entries)
    if ((entry.flags & FE_FILE) && std::strcmp(entry.name, remote_name) == 0) return entry.size;
  return NO_SIZE;
}

// What the server holds of remote_name now, by SIZE where offered and by
// the listing read straight afterwards: where both tell, both must agree
// (a server whose SIZE and listing differ is believed in neither, logged).
// NO_SIZE when neither tells or they disagree.
std::int64_t size_on_server(Session& s, const char* remote_name, const char* shown) {
  std::int64_t by_size = NO_SIZE;
  if (s.features.size && ask_remote_size(s, remote_name, &by_size) != FTP_OK) by_size = NO_SIZE;
  // A path has no row of its own in the current directory's listing.
  const std::int64_t listed = std::strchr(remote_name, '/') != nullptr ? NO_SIZE : listed_size(s, remote_name);
  if (by_size < 0 || listed < 0 || by_size == listed) return by_size >= 0 ? by_size : listed;
  cc_log(s, msg(M_RESP_UPLOAD_SIZE_DISAGREE), shown, static_cast<unsigned long long>(by_size),
         static_cast<unsigned long long>(listed));
  return NO_SIZE;
}

// Whole means the server holds the local file's size, and that many bytes
// were kept and sent (the local file may have changed since it was listed).
FtpResult check_resumed_size(Session& s, int fd, const char* remote_name, const char* shown, std::uint64_t sent) {
  struct stat st{};
  const std::int64_t local = fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : NO_SIZE;
  const std::int64_t held = size_on_server(s, remote_name, shown);
  if (held < 0 || local < 0) {
    cc_log(s, msg(M_RESP_UPLOAD_SIZE_UNKNOWN), shown);
    return FTP_FAILED;
  }
  if (held == local && sent == static_cast<std::uint64_t>(local)) return FTP_OK;
  cc_log(s, msg(M_RESP_UPLOAD_SIZE_MISMATCH), shown, static_cast<unsigned long long>(held),
         static_cast<unsigned long long>(local));
  return FTP_FAILED;
}

// The server's copy gets the local file's modification time; a refusal
// (or a file without a time) costs the upload nothing.
void send_file_time(Session& s, int fd, const char* remote_name) {
  if (!s.features.mfmt || !thread_settings().preserve_upload_times) return;
  struct stat st{};
  if (fstat(fd, &st) != 0) return;
  const std::string when = mfmt_time(st.st_mtime);
  if (when.empty()) return;
  int code = 0;
  const auto result = SendToServer(s, &code, nullptr, "MFMT %s %s", when.c_str(), remote_name);
  if (result != FTP_OK || code != 2) debug_log("MFMT %s %s: not set\n", when.c_str(), remote_name);
}

}  // namespace

UploadResume upload_resume_kind(int transfer_type, const ServerFeatures& features) {
  if (transfer_type == TYPE_ASCII || features.names.empty()) return UR_NONE;
  return features.rest_stream ? UR_REST : UR_APPEND;
}

UploadResume upload_resume_kind(const Session& s) { return upload_resume_kind(s.transfer_type, s.features); }

std::string upload_command(UploadResume kind, std::int64_t resume_at, const char* remote_name) {
  return std::string(resume_at > 0 && kind == UR_APPEND ? "APPE " : "STOR ") + remote_name;
}

int upload_options(UploadResume kind, std::int64_t resume_at) {
  if (resume_at <= 0 || kind == UR_NONE) return 0;
  return kind == UR_REST ? TRANSFER_SEND_REST : TRANSFER_SEND_APPEND;
}

namespace {

// The size a reply to SIZE (of class code) gives; NO_SIZE for none.
std::int64_t size_in_reply(int code, const std::string& reply) {
  long long value = 0;
  if (code == 2 && std::sscanf(reply.c_str(), "%*d %lld", &value) == 1 && value >= 0) return value;
  return NO_SIZE;
}

}  // namespace

FtpResult ask_remote_size(Session& s, const char* path, std::int64_t* size) {
  *size = NO_SIZE;
  int code = 0;
  std::string reply;
  const FtpResult result = SendToServer(s, &code, &reply, "SIZE %s", path);
  if (result != FTP_OK) return result;
  *size = size_in_reply(code, reply);
  return FTP_OK;
}

FtpResult ask_remote_sizes(Session& s, const std::vector<std::string>& paths, std::vector<std::int64_t>* sizes) {
  std::vector<std::string> commands;
  commands.reserve(paths.size());
  for (const std::string& path : paths) commands.push_back("SIZE " + path);
  std::vector<int> classes;
  std::vector<std::string> replies;
  const FtpResult result = AskTogether(s, commands, &classes, &replies);
  sizes->clear();
  for (std::size_t i = 0; i < paths.size(); i++) sizes->push_back(size_in_reply(classes[i], replies[i]));
  return result;
}

std::string mfmt_time(std::time_t seconds) {
  std::tm t{};
  if (gmtime_r(&seconds, &t) == nullptr || t.tm_year + 1900 < 0 || t.tm_year + 1900 > 9999) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

FtpResult finish_upload(Session& s, int fd, const char* remote_name, const char* shown, bool resumed,
                        const TransferProgress& moved) {
  if (resumed) {
    const FtpResult checked = check_resumed_size(s, fd, remote_name, shown, moved.resumed + moved.transferred);
    if (checked != FTP_OK) return checked;
  }
  send_file_time(s, fd, remote_name);
  return FTP_OK;
}

namespace {

// The existing-file question of an upload, without resume, with why:
// FTP_OK to send the file whole.
FtpResult ask_whole_upload(Session& s, const ResumeSource& source, int fd, std::int64_t held, ResumeVerdict verdict) {
  char question[8192];
  std::snprintf(question, sizeof question, msg(M_UPLOAD_NOT_START), source.shown,
                static_cast<unsigned long long>(std::max<std::int64_t>(fd_size(fd), 0)),
                static_cast<unsigned long long>(held), not_resumable_reason(verdict));
  const int answer = s.observer->ask_existing_file(question, msg(M_UPLOAD_EXISTS_BUTTONS));
  return answer == 1 ? FTP_OK : answer == 2 ? FTP_SKIPPED : FTP_ABORTED;
}

}  // namespace

FtpResult check_upload_resume(Session& s, const ResumeSource& source, int fd, std::int64_t* resume_at,
                              ResumeVerdict* restarted) {
  *restarted = RV_SAME;
  if (*resume_at <= 0) return FTP_OK;
  ResumeVerdict verdict = RV_SAME;
  const FtpResult checked = check_resume(s, source, fd, *resume_at, &verdict);
  if (checked != FTP_OK || verdict == RV_SAME) return checked;
  // Other bytes there: a single upload asks again, now without resume.
  if (!s.unattended && verdict == RV_DIFFERENT) {
    const FtpResult answer = ask_whole_upload(s, source, fd, *resume_at, verdict);
    if (answer != FTP_OK) return answer;
  } else {
    *restarted = verdict;
  }
  *resume_at = 0;
  return FTP_OK;
}

std::uint64_t append_restart_point(Session& s, const char* remote_name, const std::string& dir, int fd) {
  std::string path = dir;
  path_join(path, remote_name);
  std::int64_t held = NO_SIZE;
  if (ask_remote_size(s, remote_name[0] == '/' || dir.empty() ? remote_name : path.c_str(), &held) != FTP_OK ||
      held <= 0 || held > fd_size(fd))
    return 0;
  const ResumeSource source{remote_name, dir.c_str(), remote_name};
  ResumeVerdict verdict = RV_UNCHECKED;
  if (check_resume(s, source, fd, held, &verdict) != FTP_OK || verdict != RV_SAME) return 0;
  return static_cast<std::uint64_t>(held);
}
