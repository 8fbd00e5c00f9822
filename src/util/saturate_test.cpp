/*
 * Checks that sat_add holds at the type's limit instead of wrapping, for signed and unsigned
 * widths, and that add_size sums sizes the same way while skipping negative ones.
 */
#include "util/saturate.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {
constexpr std::int64_t kMax = INT64_MAX;
constexpr std::uint64_t kUMax = UINT64_MAX;
}  // namespace

TEST(Saturate, AddsUntilTheLimitThenHolds) {
  EXPECT_EQ(sat_add<std::int64_t>(2, 3), 5);
  EXPECT_EQ(sat_add<std::int64_t>(kMax, kMax), kMax);
  EXPECT_EQ(sat_add<std::int64_t>(kMax - 1, 1), kMax);
  EXPECT_EQ(sat_add<std::int64_t>(INT64_MIN, -1), INT64_MIN);
  EXPECT_EQ(sat_add<std::uint64_t>(kUMax - 5, 10), kUMax);
  EXPECT_EQ(sat_add<std::uint64_t>(kUMax - 5, 5), kUMax);
  EXPECT_EQ(sat_add<std::uint32_t>(UINT32_MAX, 1), UINT32_MAX);
  EXPECT_EQ(sat_add<int>(INT32_MAX, 1), INT32_MAX);
}

TEST(Saturate, SizesSumWithoutOverflowAndSkipUnknownOnes) {
  std::int64_t total = 0;
  for (int i = 0; i < 3; i++) total = add_size(total, kMax);
  EXPECT_EQ(total, kMax);
  EXPECT_EQ(add_size<std::int64_t>(10, -12345), 10);
  EXPECT_EQ(add_size<std::uint64_t>(kUMax - 1, kMax), kUMax);
  EXPECT_EQ(add_size<std::uint64_t>(1, 41), 42u);
  // kMax is larger than UINT32_MAX, so add_size returns the limit before sat_add is reached.
  EXPECT_EQ(add_size<std::uint32_t>(0, kMax), UINT32_MAX);
}
