// The table of key names used by the key bindings of the settings file.
#pragma once
#include "term/keys.h"

struct KeyName {
  const char* name;
  KeyCode code;
};

constexpr int KEY_NAME_TABLE_SIZE = 285;
extern const KeyName key_name_table[KEY_NAME_TABLE_SIZE];
