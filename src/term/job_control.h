// Stopping and going on as a shell's job: the terminal is handed back as it
// was found before the process stops (Ctrl-Z, or SIGTSTP from elsewhere),
// and taken again, every cell drawn anew, when it goes on (SIGCONT).
#pragma once
#include "term/keys.h"

// Installs the SIGTSTP and SIGCONT handlers. Called before the terminal
// starts, so that curses keeps no handler of its own for them.
void watch_job_control();
// The key that stops the program, read as a byte because the screen keeps
// the terminal's signal characters for keys (0: none, the key table binds it).
void set_suspend_key(KeyCode key);
KeyCode suspend_key();
// Stops the process as SIGTSTP does; returns once it goes on.
void suspend_program();
// The process went on after a stop, and the screen is not yet taken again.
bool resume_pending();
// Takes the terminal again (raw modes, the full screen) and asks for a
// redraw of everything through the resize path.
void apply_resume();
