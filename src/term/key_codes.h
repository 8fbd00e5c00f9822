// Key codes shared by the escape table, the key-name table and callers that
// want names instead of bare numbers. Extended keys are 256 + PC scan code.
#pragma once
#include "term/keys.h"

constexpr KeyCode KC_ESC = 27;
constexpr KeyCode KC_CTRL_Z = 26;
constexpr KeyCode KC_ENTER = 13;
constexpr KeyCode KC_TAB = 9;
constexpr KeyCode KC_BACKSPACE = 8;
constexpr KeyCode KC_ALT_ESC = 257;
constexpr KeyCode KC_F1 = 315;  // f1-f10 are 315-324
constexpr KeyCode KC_SHIFT_F1 = 340;  // shift-f1 to shift-f10 are 340-349
constexpr KeyCode KC_HOME = 327;
constexpr KeyCode KC_UP = 328;
constexpr KeyCode KC_PGUP = 329;
constexpr KeyCode KC_LEFT = 331;
constexpr KeyCode KC_GOLD = 332;
constexpr KeyCode KC_RIGHT = 333;
constexpr KeyCode KC_END = 335;
constexpr KeyCode KC_DOWN = 336;
constexpr KeyCode KC_PGDN = 337;
constexpr KeyCode KC_INSERT = 338;
constexpr KeyCode KC_DELETE = 339;
constexpr KeyCode KC_ALT_1 = 376;  // alt-1 to alt-9 are 376-384
constexpr KeyCode KC_ALT_0 = 385;

// Alt plus a letter, indexed by letter - 'a': 256 + the letter key's scan code.
constexpr KeyCode alt_letter_codes[26] = {
    286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,
    305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300};
