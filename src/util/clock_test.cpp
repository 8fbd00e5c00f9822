#include "util/clock.h"

#include <gtest/gtest.h>

TEST(Clock, MillisecondsAndSecondsTellTheSameTimeAndNeverGoBack) {
  const double seconds = monotonic_seconds();
  const long long ms = monotonic_ms();
  EXPECT_NEAR(static_cast<double>(ms) / 1000, seconds, 0.5);
  EXPECT_GE(monotonic_ms(), ms);
  EXPECT_GE(monotonic_seconds(), seconds);
}
