// Before an upload: what happens to a remote file of the same name.
#pragma once
#include <cstdint>
#include <ctime>

#include "ftp/ftp_result.h"
#include "ftp/remote_dir.h"
#include "transfer/reget_check.h"

// The remote file an upload would replace, as far as is known.
struct RemoteTarget {
  bool exists = false;
  std::int64_t size = 0;
  std::time_t time = 0;
  bool size_known = true;  // false: the server told only that it exists
};

// In a batch: the table downloads use, with the local file as the source and
// the remote one as the target. Uploads cannot resume, so where a download
// would resume the upload overwrites (the whole file is sent again).
RegetAction upload_unattended_action(std::int64_t local_size, std::int64_t remote_size,
                                     std::time_t local_time, std::time_t remote_time);
// The action of the answer (1-based button, 0 for Esc) to the question.
RegetAction upload_answer_action(int answer);

// Looks up remote_name in the shown listing, else asks the server (the
// listing was read before the upload began, so the file may be new): SIZE,
// and MDTM where SIZE is refused in ASCII mode. A file whose size is not
// known is kept in a batch and asked about otherwise. Returns
// FTP_OK to send the file, FTP_REFUSED to skip it, FTP_ABORTED on Esc, or the
// error of the exchange.
FtpResult upload_check(const FileEntry& local, const char* remote_name, bool unattended);
