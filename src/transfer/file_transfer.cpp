// One file down or up: the local side, the remote directory, the engine,
// the listed time on the downloaded file and the transfer log.
#include "transfer/file_transfer.h"

#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <string>

#include "config/debug_log.h"
#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/session.h"
#include "transfer/local_file.h"
#include "transfer/reget_check.h"
#include "transfer/upload_resume.h"
#include "transfer/remote_time.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

// Opened at *resume_at: the bytes before it are on the server already,
// once they are found to be the local file's start (else *resume_at is 0).
FtpResult open_for_upload(Session& s, const ResumeSource& source, const char* path, int* fd,
                          std::int64_t* resume_at, ResumeVerdict* restarted) {
  *fd = open_regular_file(path, O_RDONLY);
  if (*fd < 0) {
    cc_log(s, msg(M_RESP_CANT_READ_LOCAL), path);
    return FTP_REFUSED;
  }
  // Without a way to go on after the server's bytes, the file goes whole.
  if (upload_resume_kind(s) == UR_NONE) *resume_at = 0;
  FtpResult result = check_upload_resume(s, source, *fd, resume_at, restarted);
  if (result == FTP_OK && lseek(*fd, *resume_at, SEEK_SET) != *resume_at) {
    cc_log(s, msg(M_RESP_CANT_READ_LOCAL), path);
    result = FTP_REFUSED;
  }
  if (result == FTP_OK) return FTP_OK;
  close(*fd);
  *fd = -1;
  return result;
}

void preserve_timestamp(const char* path, std::time_t seconds) {
  debug_log("timestamp %lld\n", static_cast<long long>(seconds));
  // A server's year 0000 or 9999 is no file's time: outside 1970-2100 the
  // local file keeps the time of its writing.
  constexpr std::time_t YEAR_2101 = 4133980800;
  if (seconds < 0 || seconds >= YEAR_2101) return;
  const utimbuf times{seconds, seconds};
  if (utime(path, &times) != 0) debug_log("setting the time of the local file failed\n");
}

// A file this call created that got nothing from a failed transfer goes
// again. Returns false when it was removed.
bool keep_received(const std::string& path, int fd, LocalStart start, FtpResult result) {
  if (start != LS_CREATED || result == FTP_OK || fd_size(fd) != 0) return true;
  unlink(path.c_str());
  return false;
}

// The remote file's path: an absolute name stands alone; "/" and a name
// make "/name".
std::string remote_file_path(const char* dir, const char* name) {
  std::string path = name[0] == '/' ? std::string() : std::string(dir);
  path_join(path, name);
  return path;
}

// A resumed download that ends up larger than the listed file: the server
// accepted REST but sent from the start (binary sizes only mean that).
bool resume_ignored(Session& s, const TransferProgress& moved, std::int64_t listed) {
  return moved.resumed > 0 && listed > 0 && s.transfer_type == TYPE_BINARY &&
         moved.resumed + moved.transferred > static_cast<std::uint64_t>(listed);
}

}  // namespace

std::string transfer_record(std::uint64_t bytes, double rate, const char* host,
                            const char* remote_dir, const char* remote_name) {
  const std::string path = remote_file_path(remote_dir, remote_name);
  const unsigned long whole_rate = rate >= 0 && rate < 1e18 ? static_cast<unsigned long>(rate) : 0;
  char head[64];
  std::snprintf(head, sizeof head, "%8lu (%6lu B/s) - ", static_cast<unsigned long>(bytes), whole_rate);
  return head + escaped(host) + ":" + escaped(path) + "\n";
}

std::time_t listed_time(std::tm time) {
  // An exact time names its offset from UTC: no guess about daylight saving.
  if (exact_time(time)) {
    const long offset = time.tm_gmtoff;  // timegm() sets it to 0
    return timegm(&time) - offset;
  }
  time.tm_isdst = -1;
  return std::mktime(&time);
}

FtpResult transfer_file(Session& s, int direction, const char* remote_name, const char* remote_dir,
                  const char* local_name, const char* local_dir, std::int64_t size,
                  const std::tm& time, TransferProgress* batch, int files_in_batch,
                  int* files_done, std::int64_t resume_at, ResumeVerdict* restarted) {
  if (!is_safe_local_name(local_name)) {
    cc_log(s, msg(M_RESP_UNSAFE_NAME), escaped(local_name).c_str());
    return FTP_REFUSED;
  }
  std::string path = local_dir;
  path_join(path, local_name);
  const bool receive = direction == TRANSFER_RECEIVE;
  int fd = -1;
  LocalStart start = LS_RESUME;
  const std::string shown = remote_file_path(remote_dir, remote_name);
  const ResumeSource source{remote_name, remote_dir, shown.c_str()};
  ResumeVerdict own_verdict = RV_SAME;
  if (restarted == nullptr) restarted = &own_verdict;
  FtpResult result = receive ? reget_open(s, path.c_str(), &fd, size, listed_time(time), &start, &source, restarted)
                             : open_for_upload(s, source, path.c_str(), &fd, &resume_at, restarted);
  if (result != FTP_OK) return result;
  s.observer->transfer_starting();
  const UploadResume resume_kind = upload_resume_kind(s);
  const std::string command = receive ? std::string("RETR ") + remote_name
                                      : upload_command(resume_kind, resume_at, remote_name);
  const int options = receive ? (start == LS_OVERWRITE ? TRANSFER_FROM_START : 0)
                              : upload_options(resume_kind, resume_at);
  const std::uint64_t expected = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  TransferProgress moved{};
  // The directory is entered, and the file's time asked, in the same packet
  // as the transfer where they can be.
  AskAhead ahead = receive && thread_settings().preserve_timestamp ? mdtm_ahead(s, remote_name, time) : AskAhead{};
  ahead.dir = remote_dir;
  result = transfer2(s, direction, command.c_str(), fd, expected, DISPLAY_SCREEN, batch,
                     files_in_batch, files_done, shown.c_str(), options, &moved, 0, &ahead);
  if (receive && result == FTP_OK && resume_ignored(s, moved, size)) {
    // Left as it is for the user: the front part may be the old data twice.
    cc_log(s, msg(M_RESP_RESUME_IGNORED), shown.c_str(),
           static_cast<unsigned long long>(moved.resumed + moved.transferred),
           static_cast<unsigned long long>(size));
    result = FTP_FAILED;
  }
  if (!receive && result == FTP_OK)
    result = finish_upload(s, fd, remote_name, shown.c_str(), options != 0, moved);
  const bool kept = !receive || keep_received(path, fd, start, result);
  close(fd);
  // Only a whole download carries the server's time; an upload leaves the
  // local file's times alone.
  if (receive && kept && result == FTP_OK && thread_settings().preserve_timestamp)
    preserve_timestamp(path.c_str(), download_time(s, remote_name, time, &ahead));
  if (result == FTP_OK)
    log_transfer(s, "%s", transfer_record(moved.resumed + moved.transferred,
                                       measured_rate(moved.transferred, moved.start, moved.end),
                                       s.host.c_str(), remote_dir, remote_name)
                           .c_str());
  return result;
}
