// Process-wide values and services of start-up and shutdown.
#pragma once
#include <cstdio>
#include <string>

#include "config/dirs.h"
#include "core/version.h"
#include "term/screen.h"

// Between blanks, as the banner and the welcome line print it.
constexpr const char* TARN_VERSION = " " TARN_VERSION_NUMBER " ";
constexpr const char* TARN_BUILD_DATE = "Feb 25 1998";

extern int screen_rows, screen_cols;
extern int interactive;         // 0 only while a command-line fetch runs
extern Cell blank_cell;         // space in attribute 0x07
extern int tab_width;

void setup_paths();
// $HOME/.tarn without creating it; "" when HOME is unset or too long.
std::string home_user_dir();
// The system directory: /usr/lib/tarn, else /usr/local/lib/tarn, else user.
std::string choose_system_dir(const std::string& user);
[[noreturn]] void program_exit(int status);
// Puts back the screen found at start and closes the terminal, if open.
void restore_terminal();
[[noreturn]] void fatal_startup(const char* format, ...) __attribute__((format(printf, 1, 2)));
void init_process_status(int argc, char** argv, char** envp);
void set_process_status(const char* format, ...) __attribute__((format(printf, 1, 2)));
