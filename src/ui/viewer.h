// The internal text viewer: a file held in memory shown on the whole screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Views length bytes of data (not NUL-terminated, may hold NUL bytes) under
// title; returns when the user leaves with Esc, the screen restored.
void view_buffer(const char* data, std::size_t length, const char* title);
// A file's text in the viewer; an empty file gets a message instead of a
// blank screen that looks like a failure.
void view_file_text(const std::string& data, const char* name);
// The viewer proper over count NUL-terminated lines.
void text_viewer(const char* const* lines, int count, const char* title);
// line with every tab widened to the next tab stop, into out (reused between
// calls so a redraw allocates only when a line is longer than any before).
// Stops once out holds limit characters: a row needs only what it shows.
void expand_tabs(const char* line, std::string& out, std::size_t limit = SIZE_MAX);
