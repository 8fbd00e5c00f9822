// What the command line asks for: a login, a fetch, or the bookmark browser.
#pragma once
#include <string>
#include <vector>

// Returns when the main loop is to begin; usage errors end the program.
void run_command_line(const std::vector<std::string>& args);

// Logs in to an address anonymously, or as user (asking for the password),
// enters its directory and shows the remote panel. 0 on success.
int login_to_address(const std::string& address, const char* user);
