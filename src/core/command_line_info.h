// The options that only print something: the usage text and the version.
#pragma once
#include <string>

// The usage text as shipped, for when no language file can be read.
extern const char* const BUILT_IN_USAGE;
// The line after the version that names the licence.
extern const char* const BUILT_IN_LICENCE;

// What "-h", "--help", "-V" and "--version" print on standard output; empty
// for any other argument.
std::string info_option_text(const std::string& option);

// Answers an info option given as the first argument and exits with status
// 0, before any settings are read, any directory is created or the screen is
// touched; returns for anything else.
void answer_info_option(int argc, char** argv);
