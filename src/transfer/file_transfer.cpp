#include "transfer/file_transfer.h"

#include "config/messages.h"
#include "ftp/cc_log.h"
#include "ftp/site.h"

// File transfers are not built yet: every download fails visibly.
int download_by_name(const std::string& name) {
  cc_log(msg(M_RESP_TRANSFER_ERROR), name.c_str());
  return FTP_FAILED;
}
