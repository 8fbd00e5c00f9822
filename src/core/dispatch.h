// Hands a key to the handler of the current display mode, then to the
// general commands; beeps when nobody takes it.
#pragma once
#include "term/keys.h"

void dispatch_key(KeyCode key);
