// Texts of the panel rows: grouped sizes and month names.
#pragma once
#include <cstdint>
#include <string>

// n (limited to 999,999,999) in exactly 11 characters, digits grouped by ","
// and right-aligned. The text lives until the next call.
const char* format_size(std::uint64_t n);
// A listed size as format_size() shows it; an unknown (negative) size is
// shown as 11 blanks rather than as a made-up number.
const char* format_entry_size(std::int64_t n);

// bytes in the largest unit that keeps it under 1000: "4.2 MB".
std::string short_size(double bytes);

// The language's name of month m (0-11); "???" for any other value.
const char* month_name(int m);
