// An upload that goes on after the bytes the server holds, and what follows
// a whole upload: the check of the server's size, the file's time set there.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "ftp/session.h"
#include "transfer/resume_check.h"
#include "transfer/transfer2.h"

// How an upload can go on after the bytes the server holds.
enum UploadResume : int {
  UR_NONE,    // not at all: ASCII mode, or the server told nothing (FEAT)
  UR_REST,    // REST n, then STOR (the server named REST STREAM)
  UR_APPEND,  // APPE
};

// In ASCII mode the local size is no offset into the server's data (CR LF);
// a server that named no feature at all is left as uploads always were.
UploadResume upload_resume_kind(int transfer_type, const ServerFeatures& features);
UploadResume upload_resume_kind(const Session& s);

// The transfer command and transfer2's options of an upload to remote_name
// that keeps the first resume_at bytes on the server (0: the whole file).
std::string upload_command(UploadResume kind, std::int64_t resume_at, const char* remote_name);
int upload_options(UploadResume kind, std::int64_t resume_at);

// Before an upload that keeps the *resume_at bytes the server holds of
// source: they are read back and compared with the local file's (fd). Not
// its start: a batch (s.unattended) sends the file whole (*resume_at 0,
// *restarted says why), a single upload asks whether to. Not to be read
// back (REST or RETR refused): sent whole, *restarted says why. FTP_OK to send as *resume_at says; FTP_SKIPPED or FTP_ABORTED.
FtpResult check_upload_resume(Session& s, const ResumeSource& source, int fd, std::int64_t* resume_at,
                              ResumeVerdict* restarted);
// After an appending upload of remote_name (in dir; empty: the current
// one) was cut off: the byte the next APPE goes on from. The server's size
// is asked and its part checked against the local file's (fd); 0 when the
// file must go whole instead (STOR), so that no byte is appended twice.
std::uint64_t append_restart_point(Session& s, const char* remote_name, const std::string& dir, int fd);

// SIZE path. FTP_OK with *size set, or with *size -1 when the server gave no
// size (refused, or a reply without a number); other results of the exchange
// pass through.
FtpResult ask_remote_size(Session& s, const char* path, std::int64_t* size);
// SIZE of each of paths, asked together: (*sizes)[i] as ask_remote_size
// gives it, -1 also where no reply came. The result of the exchange.
FtpResult ask_remote_sizes(Session& s, const std::vector<std::string>& paths, std::vector<std::int64_t>* sizes);

// The argument of MFMT: seconds as "YYYYMMDDHHMMSS" in UTC; empty for a time
// the calendar cannot hold.
std::string mfmt_time(std::time_t seconds);

// After the data of an upload to remote_name (in the current directory)
// went through: a resumed upload is whole only when the server holds as
// many bytes as were sent (else logged, and FTP_FAILED); a whole upload then
// gets the local file's modification time (fd) when the server offers MFMT
// and `preserve-upload-times` is on. A refused MFMT fails nothing.
FtpResult finish_upload(Session& s, int fd, const char* remote_name, const char* shown, bool resumed,
                        const TransferProgress& moved);
