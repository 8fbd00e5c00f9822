// The commands a key can be bound to: their names in the settings file and
// built-in keys (the codes are in config/command_ids.h).
#pragma once
#include "config/command_ids.h"
#include "core/keymap.h"
#include "term/keys.h"


constexpr int COMMAND_MAX_DEFAULT_KEYS = 3;

struct CommandDef {
  const char* name;
  CommandCode code;
  KeyCode keys[COMMAND_MAX_DEFAULT_KEYS];  // built-in keys; 0 ends the list
};

// The bindable commands in their fixed order: when the "keys" section names
// one key for two commands, the later one in this table wins.
constexpr int COMMAND_COUNT = 61;
extern const CommandDef command_table[COMMAND_COUNT];

constexpr int NAV_COMMAND_COUNT = 11;
extern const CommandDef nav_command_table[NAV_COMMAND_COUNT];

// The command bound to key, or CMD_NOTHING for a key outside the map.
CommandCode bound_command(KeyCode key);
