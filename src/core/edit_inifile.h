// Editing the settings file from inside the program.
#pragma once
#include <string>

// text in single quotes for the shell, each embedded quote written as '\''.
std::string shell_quote(const std::string& text);

// Runs the `text-editor` on the settings file with the terminal closed, then
// reloads every setting, colour and key binding and redraws.
void edit_inifile();
