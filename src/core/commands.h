// The commands a key can be bound to: their codes, names in the settings
// file and built-in keys.
#pragma once
#include "core/keymap.h"
#include "term/keys.h"

enum CommandId : CommandCode {
  CMD_NOTHING = -1,
  CMD_CONTEXT_SENSITIVE_HELP = 1,
  CMD_MAIN_HELP = 2,
  CMD_CONCISE_HELP = 3,
  CMD_SCROLL_10_RIGHT = 4,
  CMD_SCROLL_10_LEFT = 5,
  CMD_SHOW_VERSION = 6,
  CMD_BOOKMARKS = 10,
  CMD_LOGIN_ANONYMOUS = 11,
  CMD_LOGIN_NAMED = 12,
  CMD_LOGOFF = 13,
  CMD_EXIT = 14,
  CMD_INFORMATION = 15,
  CMD_EDIT_INIFILE = 16,
  CMD_HISTORY = 17,
  CMD_AUTOCONTROL = 20,
  CMD_CHANGE_TRANSFER_MODE = 21,
  CMD_NO_OPERATION = 22,
  CMD_USEFLAGS = 23,
  CMD_QUOTE = 24,
  CMD_SWITCH_TO_CC = 30,
  CMD_SWITCH_LOCAL_REMOTE = 31,
  CMD_DIRECTORY_MODE_SWITCH = 32,
  CMD_HIDE_DESCRIPTIONS = 34,
  CMD_SAVE_BOOKMARK = 35,
  CMD_SCREEN_REDRAW = 36,
  CMD_DOWNLOAD = 40,
  CMD_UPLOAD = 41,
  CMD_DOWNLOAD_ALL_DIRS = 42,
  CMD_UPLOAD_ALL_DIRS = 43,
  CMD_DOWNLOAD_BYNAME = 44,
  CMD_SAVE_LISTING = 45,
  CMD_VIEW_INT = 50,
  CMD_VIEW_EXT = 51,
  CMD_DELETE = 52,
  CMD_MKDIR = 53,
  CMD_RENAME = 54,
  CMD_SEARCH = 55,
  CMD_REPEAT_SEARCH = 56,
  CMD_SORT_NAME = 60,
  CMD_SORT_EXT = 61,
  CMD_SORT_TIME = 62,
  CMD_SORT_SIZE = 63,
  CMD_SORT_UNSORT = 64,
  CMD_SORT_REVERSE = 65,
  CMD_REREAD = 70,
  CMD_ENTER_DIRECTORY = 71,
  CMD_GO_ROOT = 72,
  CMD_GO_UP = 73,
  CMD_CHANGE_DIRECTORY = 74,
  CMD_CHANGE_LOCAL_DRIVE = 75,
  CMD_LOAD_DESCRIPTIONS = 76,
  CMD_SELECT_ALL = 80,
  CMD_DESELECT_ALL = 81,
  CMD_SELECT = 82,
  CMD_SELECT_BY_FILTER = 83,
  CMD_DESELECT_BY_FILTER = 84,
  CMD_INVERT_SELECTION = 85,
  CMD_SELECT_ALLDIRS = 86,
  CMD_DESELECT_ALLDIRS = 87,
  // Reached only through built-in bindings; no name in the settings file.
  CMD_NAV_UP = 101,
  CMD_NAV_DOWN = 102,
  CMD_NAV_RIGHT = 103,
  CMD_NAV_LEFT = 104,
  CMD_NAV_PAGE_UP = 105,
  CMD_NAV_PAGE_DOWN = 106,
  CMD_NAV_HOME = 107,
  CMD_NAV_END = 108,
  CMD_NAV_ESCAPE = 109,
  CMD_NAV_ENTER = 110,
  CMD_NAV_BACKSPACE = 111,
};

constexpr int COMMAND_MAX_DEFAULT_KEYS = 3;

struct CommandDef {
  const char* name;
  CommandCode code;
  KeyCode keys[COMMAND_MAX_DEFAULT_KEYS];  // built-in keys; 0 ends the list
};

// The bindable commands in their fixed order: when the "keys" section names
// one key for two commands, the later one in this table wins.
constexpr int COMMAND_COUNT = 60;
extern const CommandDef command_table[COMMAND_COUNT];

constexpr int NAV_COMMAND_COUNT = 11;
extern const CommandDef nav_command_table[NAV_COMMAND_COUNT];

// The command bound to key, or CMD_NOTHING for a key outside the map.
CommandCode bound_command(KeyCode key);
