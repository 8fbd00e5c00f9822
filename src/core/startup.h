// The program's entry: start-up in its fixed order, then the main loop.
#pragma once

[[noreturn]] void tarn_main(int argc, char** argv, char** envp);

// Keeps the screen found at start-up for program_exit() to put back.
void save_start_screen();
