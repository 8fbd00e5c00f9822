// The command line is checked whole before the terminal is touched: a
// mistake is named on standard error, beside the usage text.
#pragma once
#include <string>
#include <vector>

// Why args cannot be run, in one line that names the argument at fault;
// empty when they can. Addresses are read as the login reads them, so the
// settings (the default port) must be loaded first.
std::string command_line_error(const std::vector<std::string>& args);

// Ends with status 1, the reason and the usage text on standard error,
// when args cannot be run; returns otherwise.
void exit_on_bad_command_line(const std::vector<std::string>& args);
