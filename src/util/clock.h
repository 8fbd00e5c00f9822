// The monotonic clock every wait and deadline of the program is measured on
// (the wall clock, which the user may set, is time_now()).
#pragma once

double monotonic_seconds();
long long monotonic_ms();

// The longest wait a setting can ask for, in seconds (about 23 days): in
// milliseconds it still fits an int, and added to the clock it cannot wrap.
constexpr int WAIT_SECONDS_MAX = 2000000;

// A time limit from a setting in seconds: 0 or less means no limit, which
// is the maximum, as is everything above it.
int wait_limit_seconds(int setting);
