// The engine's observer on the terminal: the control view, the one-line
// popup, the transfer status screen, the keys Q, S and Esc, and the boxes.
#pragma once
#include "ftp/engine_observer.h"

// The one the program attaches to its site at start-up.
EngineObserver& screen_observer();
