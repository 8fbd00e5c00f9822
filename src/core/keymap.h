// Key bindings: key_map maps every KeyCode below 512 to a CommandCode.
#pragma once
#include <cstdio>
#include <string>

#include "config/command_ids.h"

struct IniText;

constexpr int KEY_MAP_SIZE = 512;
extern CommandCode key_map[KEY_MAP_SIZE];

// At most this many keys are read for one command from the "keys" section.
constexpr int KEYS_PER_COMMAND_MAX = 64;

// Unbinds every key, then applies the built-in bindings.
void set_default_key_bindings();
// Applies the "keys" section; unknown key names are reported on stderr and
// the user is given a key press to read them.
void load_key_bindings(const IniText& ini);
// Built-in bindings, then the "keys" section: what read_settings() is given.
void read_key_section(const IniText& ini);
// The same without the wait: reports unknown names to report and returns
// their number.
int apply_key_bindings(const IniText& ini, std::FILE* report);
// The name (as the "keys" section spells it) of the lowest key bound to
// command, or the command's own name when no key is.
std::string key_name_of(CommandCode command);
