// Editing the settings file from inside the program.
#pragma once
#include "util/text.h"  // shell_quote

// Runs the `text-editor` on the settings file with the terminal closed, then
// reloads every setting, colour and key binding; the whole screen is then to
// be drawn again (the parts returned).
int edit_inifile();
