// Transfer of one file between a remote and a local directory.
#pragma once

struct Session;
#include <cstdint>
#include <ctime>
#include <string>

#include "ftp/ftp_result.h"
#include "transfer/resume_check.h"
#include "transfer/transfer2.h"

// direction: TRANSFER_RECEIVE (download) or TRANSFER_SEND (upload).
// remote_dir: made current with CWD first; empty uses the server's current
// directory. local_dir: empty means the working directory. size and time:
// the remote entry's for a download, the local file's for an upload.
// batch, files_in_batch and files_done are handed to transfer2. Returns an
// FtpResult: 0 done, 3 refused or skipped, 4 aborted, others failed.
// A local_name that could reach outside local_dir (see is_safe_local_name)
// is refused with 3 and nothing is written. resume_at: an upload keeps that
// many bytes the server holds and sends the rest of the local file after
// them (see upload_resume.h); 0 sends the whole file.
// Before any resume, down or up, the part already there is checked to be
// the start of the file (resume_check.h); where it is not, a batch sends
// the file whole and *restarted (when given) says why, else RV_SAME.
FtpResult transfer_file(Session& s, int direction, const char* remote_name, const char* remote_dir,
                  const char* local_name, const char* local_dir, std::int64_t size,
                  const std::tm& time, TransferProgress* batch, int files_in_batch,
                  int* files_done, std::int64_t resume_at = 0, ResumeVerdict* restarted = nullptr);

// Decides what to do with an existing local file at path before a download
// of remote_size bytes listed at remote_time. FTP_OK with *fd open and
// positioned for writing, FTP_SKIPPED skip, FTP_ABORTED abort, FTP_REFUSED
// when the local file cannot be opened.
FtpResult reget_check(Session& s, const char* path, int* fd, std::int64_t remote_size, std::time_t remote_time);

// The transfer log's record of one file (after the date stamp): its bytes,
// the rate, host:path with the remote path whole and control characters,
// bidirectional controls and bytes that are not UTF-8 escaped (see escaped).
std::string transfer_record(std::uint64_t bytes, double rate, const char* host,
                            const char* remote_dir, const char* remote_name);

// Appends one dated line to the transfer log when `log-transfers` is on.
void log_transfer(Session& s, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The calendar time of a time as listed: an exact one (see exact_time())
// as it is; otherwise local time, minutes at most, and whether daylight
// saving applies is left to the system for that date.
std::time_t listed_time(std::tm time);
