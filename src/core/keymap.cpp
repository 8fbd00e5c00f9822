// Filling key_map: built-in bindings, then the "keys" section of the settings.
#include "core/keymap.h"

#include <cstdio>
#include <string>

#include "config/ini.h"
#include "config/messages.h"
#include "core/commands.h"
#include "term/key_names.h"
#include "term/keys.h"
#include "term/screen.h"

// Indexed by KeyCode; CMD_NOTHING marks an unbound key.
CommandCode key_map[KEY_MAP_SIZE];

// Keys outside 1..KEY_MAP_SIZE-1, including zero entries, are skipped; a later table entry
// overrides an earlier one for the same key.
static void bind_defaults(const CommandDef* table, int count) {
  for (int i = 0; i < count; i++)
    for (KeyCode key : table[i].keys)
      if (key > 0 && key < KEY_MAP_SIZE) key_map[key] = table[i].code;
}

void set_default_key_bindings() {
  for (auto& code : key_map) code = CMD_NOTHING;
  bind_defaults(command_table, COMMAND_COUNT);
  // Navigation bindings are applied second, so they take any key that both tables name.
  bind_defaults(nav_command_table, NAV_COMMAND_COUNT);
}

int apply_key_bindings(const IniText& ini, std::FILE* report) {
  int errors = 0;
  // Commands are read in table order, so when two commands name one key the later command wins
  // whatever the line order; nav_command_table is not read here.
  for (const CommandDef& command : command_table) {
    std::string name;
    for (int index = 1; index <= KEYS_PER_COMMAND_MAX; index++) {
      // Stops at the first missing index, that is, after the last key of the line.
      if (!ini_get_string(ini, "keys", command.name, index, name)) break;
      KeyCode key = key_from_name(name.c_str());
      // A bad name is counted and reported, but the rest of the keys on the line are still read.
      if (key < 0 || key >= KEY_MAP_SIZE) {
        std::fprintf(report, msg(M_WRONG_KEYNAME), name.c_str());
        errors++;
        continue;
      }
      key_map[key] = command.code;
    }
  }
  return errors;
}

// Before the terminal is opened there is no key reader yet: the line typed
// on standard input serves instead.
static void wait_for_key() {
  if (screen_is_open()) {
    get_key();
    return;
  }
  int c;
  do c = std::getchar();
  while (c != '\n' && c != EOF);
}

void read_key_section(const IniText& ini) {
  set_default_key_bindings();
  load_key_bindings(ini);
}

void load_key_bindings(const IniText& ini) {
  int errors = apply_key_bindings(ini, stderr);
  if (errors == 0) return;
  std::fprintf(stderr, msg_count(M_KEYDEF_ERRORS, M_KEYDEF_ERRORS1, errors), errors);
  wait_for_key();
}

std::string key_name_of(CommandCode command) {
  // Keys are scanned upward, so the lowest bound key that has a name in key_name_table is
  // returned; failing that, the command's table name is returned.
  for (int key = 1; key < KEY_MAP_SIZE; key++) {
    if (key_map[key] != command) continue;
    for (const KeyName& name : key_name_table)
      if (name.code == key) return name.name;
  }
  for (const CommandDef& def : command_table)
    if (def.code == command) return def.name;
  return "";
}
