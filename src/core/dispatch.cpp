#include "core/dispatch.h"

#include "term/screen.h"

// Placeholder until the command table lands: no key is taken.
void dispatch_key(KeyCode key) {
  if (key == 0) return;
  screen_beep(440, 50);
}
