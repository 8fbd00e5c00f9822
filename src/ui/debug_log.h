// The debug log: fixed English lines, written only while `debug` is on.
#pragma once

void debug_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
