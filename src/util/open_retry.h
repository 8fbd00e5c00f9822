// Opening a file that another process may hold for a moment.
#pragma once
#include <cstdio>

// Up to 5 attempts one second apart to open path as a stdio stream with
// mode "r", "w" or "a" (optionally with "+" or "b"). A file created here
// gets perms (less the umask). Returns nullptr after the fifth failure.
std::FILE* open_retry(const char* path, const char* mode, int perms = 0666);
