// The monotonic clock every wait and deadline of the program is measured on
// (the wall clock, which the user may set, is time_now()).
#pragma once

double monotonic_seconds();
long long monotonic_ms();
