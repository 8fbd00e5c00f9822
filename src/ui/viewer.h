// The internal text viewer: a file held in memory shown on the whole screen.
#pragma once
#include <cstddef>

// Views length bytes of data (not NUL-terminated, may hold NUL bytes) under
// title; returns when the user leaves with Esc, the screen restored.
void view_buffer(const char* data, std::size_t length, const char* title);
