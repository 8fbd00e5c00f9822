// Before a resume, down or up: whether the part already there really is the
// start of the file. A part of other bytes (an older version, another file of
// the same name) would otherwise get the rest of the new one appended and
// look whole.
#pragma once

struct Session;
#include <cstddef>
#include <cstdint>
#include <string>

#include "ftp/ftp_result.h"

// What the check found.
enum ResumeVerdict : int {
  RV_SAME,       // the overlap read back equals the local bytes: resume
  RV_DIFFERENT,  // other bytes: not a resume, the file goes whole
  RV_UNCHECKED,  // the server would not give the overlap (REST or RETR refused,
                 // no data): not resumed blindly either
};

// The bytes before the resume point read back and compared: at most this
// many, the whole part when it is smaller.
constexpr std::int64_t RESUME_OVERLAP = 64 * 1024;

// The remote file a resume goes on with.
struct ResumeSource {
  const char* name;   // as the transfer command names it
  const char* dir;    // entered first; empty: the current directory
  const char* shown;  // for the status display
};

// The verdict on the overlap of want bytes: read (the result of reading the
// remote bytes into remote), and local (the local file's same bytes, as many
// as could be read). Only a whole overlap that matches is RV_SAME.
ResumeVerdict overlap_verdict(FtpResult read, const std::string& remote, const std::string& local, std::size_t want);

// Reads back the last RESUME_OVERLAP bytes before at of the remote file
// (REST, then RETR, stopped once they are in; the reply to the stopped
// RETR is read) and compares them with fd's bytes there. FTP_OK with
// *verdict set; FTP_ABORTED or FTP_SKIPPED when the user stopped or skipped
// during the read; FTP_LOST when the connection went and could not be had
// again, so that nothing was learnt.
FtpResult check_resume(Session& s, const ResumeSource& source, int fd, std::int64_t at, ResumeVerdict* verdict);

// Why the part already there cannot be resumed (RV_DIFFERENT or
// RV_UNCHECKED), for a question; and the note the end of a batch names a
// file with that went whole instead.
const char* not_resumable_reason(ResumeVerdict verdict);
std::string restart_note(ResumeVerdict verdict);
