// What a download does with a local file of the same name.
#pragma once

struct Session;
#include <cstdint>
#include <ctime>

#include "ftp/ftp_result.h"
#include "transfer/resume_check.h"

// RA_FAIL: the check before a resume lost its connection; the part is kept.
enum RegetAction : int { RA_RESUME, RA_OVERWRITE, RA_RENAME, RA_SKIP, RA_ABORT, RA_FAIL };

// Unattended: decided by the sizes and by the local file's modification
// time against the remote file's.
RegetAction unattended_action(std::int64_t local_size, std::int64_t remote_size,
                              std::time_t local_time, std::time_t remote_time);
// Attended: the action of the answer (1-based button, 0 for Esc) to the
// question asked; resume is offered only when the remote file is larger.
RegetAction answer_action(bool remote_larger, int answer);

// What the descriptor reget_open gives holds.
enum LocalStart : int {
  LS_CREATED = 0,    // a file this call created: empty
  LS_RESUME = 1,     // data to keep; the transfer asks to restart after it
  LS_OVERWRITE = 2,  // data to drop, but only once the server agrees to send
};

// reget_check without emptying a file to overwrite: *start tells the caller
// what the descriptor holds. Same results as reget_check. source: the remote
// file, whose bytes before the resume point are read back and compared with
// the local part before a resume is offered or taken (null: no check). A
// part that is not the start of the remote file is never resumed: the user
// is asked without resume among the answers, a batch overwrites it and
// *restarted (when given) says why; else *restarted is RV_SAME.
FtpResult reget_open(Session& s, const char* path, int* fd, std::int64_t remote_size, std::time_t remote_time,
                     LocalStart* start, const ResumeSource* source = nullptr, ResumeVerdict* restarted = nullptr);
