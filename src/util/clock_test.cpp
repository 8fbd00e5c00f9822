/*
 * Checks that the two monotonic readings agree and never step back, and that wait_limit_seconds
 * clamps settings from both ends of the int range to WAIT_SECONDS_MAX.
 */
#include "util/clock.h"

#include <gtest/gtest.h>

TEST(Clock, MillisecondsAndSecondsTellTheSameTimeAndNeverGoBack) {
  const double seconds = monotonic_seconds();
  const long long ms = monotonic_ms();
  // The ms reading is taken after the seconds one and drops sub-millisecond nanoseconds, so half a
  // second of slack covers the gap.
  EXPECT_NEAR(static_cast<double>(ms) / 1000, seconds, 0.5);
  EXPECT_GE(monotonic_ms(), ms);
  EXPECT_GE(monotonic_seconds(), seconds);
}

TEST(Clock, TimeLimitsFromSettingsAreClampedAndZeroMeansNoLimit) {
  const struct {
    int setting, seconds;
  } cases[] = {
      {1, 1},
      {300, 300},
      {WAIT_SECONDS_MAX, WAIT_SECONDS_MAX},
      {WAIT_SECONDS_MAX + 1, WAIT_SECONDS_MAX},
      {4294968, WAIT_SECONDS_MAX},  // once wrapped to 0.7 s in milliseconds
      {2147483647, WAIT_SECONDS_MAX},
      {0, WAIT_SECONDS_MAX},
      {-1, WAIT_SECONDS_MAX},
      {-2147483647 - 1, WAIT_SECONDS_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(wait_limit_seconds(c.setting), c.seconds) << c.setting;
  // The largest limit in milliseconds, and added to the clock, stays exact.
  EXPECT_GT(static_cast<long long>(WAIT_SECONDS_MAX) * 1000, 0);
  EXPECT_LE(static_cast<long long>(WAIT_SECONDS_MAX) * 1000, 2147483647LL);
  const double later = monotonic_seconds() + wait_limit_seconds(0);
  // The clock is read again here, so the bound allows one second for that delay.
  EXPECT_GT(later, monotonic_seconds() + WAIT_SECONDS_MAX - 1);
}
