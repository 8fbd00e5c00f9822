/*
 * Reads CLOCK_MONOTONIC as fractional seconds or as whole milliseconds, and clamps time-limit
 * settings to WAIT_SECONDS_MAX.
 */
#include "util/clock.h"

#include <ctime>

namespace {
timespec monotonic_now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}
}  // namespace

double monotonic_seconds() {
  const timespec ts = monotonic_now();
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

long long monotonic_ms() {
  const timespec ts = monotonic_now();
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int wait_limit_seconds(int setting) {
  // Example: 0, -1 and 2000001 all give WAIT_SECONDS_MAX, while 300 stays 300.
  return setting <= 0 || setting > WAIT_SECONDS_MAX ? WAIT_SECONDS_MAX : setting;
}
