// The monotonic clock every wait and deadline of the program is measured on
// (the wall clock, which the user may set, is time_now()).
#pragma once

double monotonic_seconds();
long long monotonic_ms();

// The longest wait a setting can ask for, in seconds (about 23 days): in
// milliseconds it still fits an int, and added to the clock it cannot wrap.
constexpr int WAIT_SECONDS_MAX = 2000000;

// The built-in limit of a wait on a server, in seconds; no wait is endless.
constexpr int WAIT_SECONDS_DEFAULT = 300;

// A time limit from a setting in seconds: 0 or less means the built-in
// limit, everything above the maximum the maximum.
int wait_limit_seconds(int setting);
