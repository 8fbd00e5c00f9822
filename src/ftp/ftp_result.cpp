/*
 * Turns each FtpResult into a short English name and lets a result be streamed by that name, so
 * logs and test reports show words rather than numbers.
 */
#include "ftp/ftp_result.h"

#include <ostream>

const char* ftp_result_name(FtpResult result) {
  switch (result) {
    case FtpResult::ok: return "ok";
    case FtpResult::connect_failed: return "connect failed";
    case FtpResult::failed: return "failed";
    case FtpResult::refused: return "refused";
    case FtpResult::aborted: return "aborted";
    case FtpResult::too_large: return "too large";
    case FtpResult::skipped: return "skipped";
    case FtpResult::lost: return "lost";
    case FtpResult::queued: return "queued";
  }
  // Reached only by a value cast from an int matching no enumerator.
  return "unknown";
}

std::ostream& operator<<(std::ostream& out, FtpResult result) { return out << ftp_result_name(result); }
