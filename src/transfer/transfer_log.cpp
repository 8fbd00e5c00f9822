// The transfer log: one dated line per file transferred, appended.
#include "transfer/transfer_log.h"

#include <cstdarg>
#include <cstdio>

#include "config/messages.h"
#include "config/settings.h"
#include "transfer/file_transfer.h"
#include "ftp/engine_observer.h"
#include "util/open_retry.h"

std::string transfer_date_stamp(const std::tm& local) {
  char stamp[32];
  // tm_mon counts from 0 and tm_year from 1900, hence the +1, and the % 100 keeps two digits.
  std::snprintf(stamp, sizeof stamp, "%02u/%02u/%02u %02u:%02u", static_cast<unsigned>(local.tm_mday),
                static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_year % 100),
                static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min));
  return stamp;
}

void log_transfer(Session& s, const char* format, ...) {
  if (!thread_settings().log_transfers) return;
  const char* name = thread_settings().log_transfers_name.c_str();
  // Opened in append mode on each call and closed at the end, so no handle is kept between lines.
  std::FILE* log = open_retry(name, "a");
  if (log == nullptr) {
    report_notice(s, NOTICE_ERROR, msg(M_CANT_WRITE_LOGFILE), name);
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills local rather than a shared static buffer, so calls on different threads do
  // not clash.
  localtime_r(&now, &local);
  // No newline is added here: format must end the line itself.
  std::fprintf(log, "%s ", transfer_date_stamp(local).c_str());
  va_list ap;
  va_start(ap, format);
  std::vfprintf(log, format, ap);
  va_end(ap);
  std::fclose(log);
}
