// The string pool: long-lived texts, never freed one by one.
#pragma once
#include <string>
#include <string_view>

// Copies text (a null pointer counts as empty) into the pool and returns the
// copy, terminated. The copy lives until the process ends.
const char* pool_strdup(const char* text);
const char* pool_strdup(std::string_view text);
// Takes text into the pool as it is, without copying its characters, and
// returns them (terminated after text.size()); the caller may change them
// in place. They live until the process ends.
char* pool_adopt(std::string&& text);

// Called before the program ends for want of memory for the pool, so the
// terminal is given back first; set at start-up, none until then.
extern void (*pool_failure_hook)();

// Asks the kernel to back the 2 MiB-aligned middle of a large block that is
// about to be filled with huge pages: then one page fault maps 2 MiB instead
// of 4 KiB, and faults are most of the cost of filling fresh memory. Does
// nothing for small blocks or where the kernel does not take the advice.
void use_huge_pages(void* start, std::size_t size);
