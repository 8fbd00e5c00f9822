#include "transfer/file_transfer.h"

#include "config/messages.h"
#include "ftp/cc_log.h"
#include "ftp/site.h"

// File transfers are not built yet: every transfer fails visibly.
int transfer_file(int, const char*, const char*, const char*, const char*, std::int64_t,
                  const std::tm&, TransferProgress*, int, int*) {
  return FTP_FAILED;
}

int reget_check(const char*, int*, std::int64_t, std::time_t) { return FTP_FAILED; }

void log_transfer(const char*, ...) {}

int download_by_name(const std::string& name) {
  cc_log(msg(M_RESP_TRANSFER_ERROR), name.c_str());
  return FTP_FAILED;
}
