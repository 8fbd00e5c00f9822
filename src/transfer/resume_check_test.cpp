/*
 * Table-driven checks of overlap_verdict, each case giving the read result, the remote bytes read
 * back, the local bytes, the overlap size and the verdict wanted. Remote bytes may run past want
 * (FTP_TOO_LARGE) and still match. Remote data shorter than want is RV_DIFFERENT. A failed read,
 * empty remote data, a short local part or want 0 give RV_UNCHECKED.
 */
#include "transfer/resume_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct VerdictCase {
  const char* name;
  FtpResult read;
  std::string remote, local;
  std::size_t want;
  ResumeVerdict verdict;
};

TEST(ResumeCheck, OnlyAWholeMatchingOverlapIsAResume) {
  const VerdictCase cases[] = {
      {"same, the read stopped past it", FTP_TOO_LARGE, "abcdefXY", "abcdef", 6, RV_SAME},
      {"same, the file ended there", FTP_OK, "abcdef", "abcdef", 6, RV_SAME},
      {"other from the second byte", FTP_TOO_LARGE, "aXcdefgh", "abcdef", 6, RV_DIFFERENT},
      {"other in the last byte", FTP_OK, "abcdeX", "abcdef", 6, RV_DIFFERENT},
      {"the remote file ends inside the part", FTP_OK, "abc", "abcdef", 6, RV_DIFFERENT},
      {"no data at all", FTP_OK, "", "abcdef", 6, RV_UNCHECKED},
      {"REST or RETR refused", FTP_REFUSED, "", "abcdef", 6, RV_UNCHECKED},
      {"the read failed half way", FTP_FAILED, "abc", "abcdef", 6, RV_UNCHECKED},
      {"the local part could not be read", FTP_TOO_LARGE, "abcdefgh", "abc", 6, RV_UNCHECKED},
      {"nothing to compare", FTP_OK, "abc", "", 0, RV_UNCHECKED},
  };
  for (const VerdictCase& c : cases)
    EXPECT_EQ(overlap_verdict(c.read, c.remote, c.local, c.want), c.verdict) << c.name;
}

}  // namespace
