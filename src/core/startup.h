// The program's entry: start-up in its fixed order, then the main loop.
#pragma once

[[noreturn]] void tarn_main(int argc, char** argv, char** envp);

// Keeps the screen found at start-up for program_exit() to put back.
void save_start_screen();

// Installs the redraw of every view on a new terminal size; on a screen
// already too small, the program waits for a larger one.
void follow_screen_size();

// A crash hands the terminal back before the process dies: cooked mode,
// the cursor shown, the full screen left.
void catch_fatal_signals();
