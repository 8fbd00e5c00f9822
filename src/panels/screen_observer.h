// The engine's observer on the terminal: the control view, the one-line
// popup, the transfer status screen, the keys Q, S and Esc, and the boxes.
#pragma once
#include "ftp/engine_observer.h"

// The one the program attaches to its browsing session at start-up;
// after_listing (none: nothing) runs when a listing has been read and sorted.
EngineObserver& screen_observer(void (*after_listing)() = nullptr);
