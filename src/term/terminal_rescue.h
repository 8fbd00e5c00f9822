// The terminal as it was before the screen opened, kept so that a dying
// process can hand it back with nothing but system calls.
#pragma once

// Called once the curses screen is open: keeps the terminal's start-up
// modes and the sequences that show the cursor and leave the full screen.
void remember_terminal();

// Puts the terminal back as remember_terminal() found it. Safe inside a
// signal handler: writes kept bytes and sets kept modes, nothing else.
void rescue_terminal();
