// The outcome of an operation of the engine.
#pragma once

#include <iosfwd>

// What an operation of the engine came to. Never a reply class: that is
// given beside it (see SendToServer).
enum class FtpResult : int {
  ok = 0,
  connect_failed = 1,
  failed = 2,     // failed, or not connected
  refused = 3,    // refused by the server, or skipped
  aborted = 4,    // aborted by the user, or not allowed now
  too_large = 5,  // a receive passed the size its caller allows; stopped
  skipped = 6,    // skipped by the user (S) or by the unattended answers
  lost = 7,       // the connection was lost while reading a reply
  queued = 8,     // handed to the transfer queue, which moves it in the background
};
inline constexpr FtpResult FTP_OK = FtpResult::ok;
inline constexpr FtpResult FTP_CONNECT_FAILED = FtpResult::connect_failed;
inline constexpr FtpResult FTP_FAILED = FtpResult::failed;
inline constexpr FtpResult FTP_REFUSED = FtpResult::refused;
inline constexpr FtpResult FTP_ABORTED = FtpResult::aborted;
inline constexpr FtpResult FTP_TOO_LARGE = FtpResult::too_large;
inline constexpr FtpResult FTP_SKIPPED = FtpResult::skipped;
inline constexpr FtpResult FTP_LOST = FtpResult::lost;
inline constexpr FtpResult FTP_QUEUED = FtpResult::queued;

// A short English name of result, for the debug log and test reports.
const char* ftp_result_name(FtpResult result);
std::ostream& operator<<(std::ostream& out, FtpResult result);
