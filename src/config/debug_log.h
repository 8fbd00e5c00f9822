// The debug log: fixed English lines, written only while `debug` is on.
#pragma once
#include <cstdio>

// The file the lines go to; null until start-up opens it.
extern std::FILE* debug_file;


void debug_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
