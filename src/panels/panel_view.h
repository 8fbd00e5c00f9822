// Remote panel state and helpers the commands use.
#pragma once
#include <cstdint>

// 1 raw listing lines, 2 formatted columns.
extern int listing_view;

// Brings the remote panel's cursor back into its window.
void scroll_to_cursor();

// n in 11 characters, digits grouped by ","; the text lives until the next call.
const char* format_size(std::uint32_t n);
