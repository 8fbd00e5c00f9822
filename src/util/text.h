// Small text helpers shared across the program.
#pragma once
#include <string>

int wildcard_match(const char* pattern, const char* name);
void trim_right(std::string& text, const char* set);
void trim_right(char* text, const char* set);
void replace_char(std::string& text, char from, char to);
int prefix_length(const char* name, const char* typed);
const char* log_timestamp();
int split_lines(char* text);
