/*
 * Plays one of four fixed tone sequences through the screen layer's beep, chosen by the kind the
 * caller names.
 */
#include "ui/bell.h"

#include "term/screen.h"

namespace {
struct Tone {
  int frequency, duration;  // hertz, milliseconds
};
struct Signal {
  int count;
  Tone tones[4];
};
// Indexed by kind - 1; count says how many of the four tone slots each signal uses.
constexpr Signal signals[] = {
    {2, {{700, 100}, {800, 100}}},
    {4, {{200, 50}, {400, 50}, {600, 50}, {800, 50}}},
    {4, {{800, 30}, {600, 30}, {400, 30}, {200, 30}}},
    {1, {{3000, 200}}},
};
}  // namespace

void ring_bell(int kind) {
  // A kind outside 1..4 returns before the table is indexed.
  if (kind < 1 || kind > 4) return;
  const Signal& signal = signals[kind - 1];
  for (int i = 0; i < signal.count; ++i)
    screen_beep(signal.tones[i].frequency, signal.tones[i].duration);
}
