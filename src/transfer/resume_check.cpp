// The overlap before a resume point, read back from the server and compared
// with the local bytes. Only the overlap is read: the RETR is stopped once it
// is in, and its reply read, so the control connection stays in step.
#include "transfer/resume_check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "config/messages.h"
#include "ftp/session.h"
#include "transfer/transfer2.h"

namespace {

// The local file's count bytes at offset; fewer when it cannot give them.
std::string local_bytes(int fd, std::int64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = pread(fd, bytes.data() + got, count - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

ResumeVerdict overlap_verdict(FtpResult read, const std::string& remote, const std::string& local, std::size_t want) {
  // Stopped once past the overlap (FTP_TOO_LARGE), or the file ended (FTP_OK).
  if (read != FTP_OK && read != FTP_TOO_LARGE) return RV_UNCHECKED;
  if (want == 0 || local.size() < want || remote.empty()) return RV_UNCHECKED;
  // The remote file ends inside the part here: that part is not its start.
  if (remote.size() < want) return RV_DIFFERENT;
  return remote.compare(0, want, local) == 0 ? RV_SAME : RV_DIFFERENT;
}

FtpResult check_resume(Session& s, const ResumeSource& source, int fd, std::int64_t at, ResumeVerdict* verdict) {
  *verdict = RV_UNCHECKED;
  if (at <= 0) return FTP_OK;
  const std::int64_t length = std::min(at, RESUME_OVERLAP);
  const std::int64_t from = at - length;
  std::string remote;
  ReceiveSink piece(remote);
  piece.from = static_cast<std::uint64_t>(from);
  AskAhead ahead;
  ahead.dir = source.dir;
  const std::string command = std::string("RETR ") + source.name;
  const bool was_connected = s.connected;
  const unsigned closes = s.server_closes;
  // Stopped once past at: the overlap and at most one block more in memory.
  const FtpResult read = transfer2(s, TRANSFER_RECEIVE, command.c_str(), piece, static_cast<std::uint64_t>(at),
                                   DISPLAY_POPUP, nullptr, 1, nullptr, source.shown, 0, nullptr,
                                   static_cast<std::uint64_t>(at), &ahead);
  if (read == FTP_ABORTED || read == FTP_SKIPPED) return read;
  const std::size_t want = static_cast<std::size_t>(length);
  *verdict = overlap_verdict(read, remote, local_bytes(fd, from, want), want);
  // The server went (or never came back): nothing is known of the part, which
  // waits for the next try. A connection Tarn closed itself after a refusal
  // leaves the verdict as it is.
  if (*verdict == RV_UNCHECKED && !s.connected && (!was_connected || s.server_closes != closes)) return FTP_LOST;
  return FTP_OK;
}

const char* not_resumable_reason(ResumeVerdict verdict) {
  return msg(verdict == RV_DIFFERENT ? M_REASON_NOT_START : M_REASON_UNCHECKED);
}

std::string restart_note(ResumeVerdict verdict) {
  char note[512];
  std::snprintf(note, sizeof note, msg(M_NOTE_RESTARTED), not_resumable_reason(verdict));
  return note;
}
