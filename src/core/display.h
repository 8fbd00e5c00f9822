// What the screen shows now.
#pragma once

enum DisplayMode : int {
  DM_REMOTE = 0,    // remote panel
  DM_CONTROL = 1,   // control-connection view
  DM_LOCAL = 2,     // local panel
  DM_TRANSFER = 3,  // transfer status screen, while a transfer runs
  DM_QUEUE = 4,     // the transfer queue
};

extern int display_mode;
// Where switch-local-remote goes back to from the local panel.
extern int return_mode;
