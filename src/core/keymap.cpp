// Placeholder until the command table lands: every key unbound.
#include "core/keymap.h"

CommandCode key_map[KEY_MAP_SIZE];

void set_default_key_bindings() {
  for (auto& c : key_map) c = -1;
}

void load_key_bindings(const IniText&) {}
