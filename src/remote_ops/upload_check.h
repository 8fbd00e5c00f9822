// Before an upload: what happens to a remote file of the same name.
#pragma once
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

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

// Sizes of remote files by name, asked ahead for a batch: -1 none.
using KnownSizes = std::map<std::string, std::int64_t>;
// The sizes of those of names (in the shown directory) that its listing
// does not hold, asked of the server together; empty when the server did
// not answer them all. remote_dir: another directory, by its path, whose
// listing is not known: every name is asked.
KnownSizes ask_unlisted_sizes(const std::vector<std::string>& names, const char* remote_dir = nullptr);

// Where an upload goes and from which byte.
struct UploadPlan {
  std::string remote_name;     // the name asked for, or the one typed instead (rename)
  std::int64_t resume_at = 0;  // bytes on the server kept, the rest sent after them; 0 whole
};

// In a batch: the table downloads use, with the local file as the source and
// the remote one as the target. Where a download would resume the upload
// resumes too when can_resume, else it overwrites (the whole file is sent).
RegetAction upload_unattended_action(std::int64_t local_size, std::int64_t remote_size,
                                     std::time_t local_time, std::time_t remote_time, bool can_resume);
// The action of the answer (1-based button, 0 for Esc) to the question:
// with resume offered the download's four answers (resume, overwrite,
// rename, skip), else overwrite and skip.
RegetAction upload_answer_action(bool resume_offered, int answer);

// Looks up remote_name in the shown listing, else asks the server (the
// listing was read before the upload began, so the file may be new): SIZE,
// and MDTM where SIZE is refused in ASCII mode. A file whose size is not
// known is kept in a batch and asked about otherwise. A smaller remote file
// may be resumed (not in ASCII mode, nor where the server told nothing of
// itself), or, asked, the upload may go to another name the user types,
// which is checked in turn. Returns FTP_OK to send the file as *plan says,
// FTP_SKIPPED to skip it, FTP_ABORTED on Esc, or the error of the exchange.
// known: sizes asked ahead (ask_unlisted_sizes), used instead of a SIZE of
// its own for a name they hold. remote_dir: the file goes into another
// directory than the shown one (by its path), whose listing is not known.
FtpResult upload_check(const FileEntry& local, const char* remote_name, bool unattended, UploadPlan* plan,
                       const KnownSizes* known = nullptr, const char* remote_dir = nullptr);
