// Key bindings: key_map maps every KeyCode below 512 to a CommandCode.
#pragma once

struct IniText;

using CommandCode = int;
constexpr int KEY_MAP_SIZE = 512;
extern CommandCode key_map[KEY_MAP_SIZE];

void set_default_key_bindings();
// Applies the "keys" section; unknown key names are reported on stderr.
void load_key_bindings(const IniText& ini);
