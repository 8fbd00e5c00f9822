// The command table and the built-in key bindings.
#include "core/commands.h"

// Key codes: plain keys are their byte, extended keys 256 + the PC scan code.
const CommandDef command_table[COMMAND_COUNT] = {
    {"nothing", CMD_NOTHING, {}},
    {"context-sensitive-help", CMD_CONTEXT_SENSITIVE_HELP, {63, 315, 350}},  // ? f1 ctrl-f1
    {"main-help", CMD_MAIN_HELP, {72, 340}},                                // H shift-f1
    {"concise-help", CMD_CONCISE_HELP, {75}},                                // K
    {"show-version", CMD_SHOW_VERSION, {23}},                                // ctrl-w
    {"edit-inifile", CMD_EDIT_INIFILE, {323}},                               // f9
    {"scroll-10-right", CMD_SCROLL_10_RIGHT, {62, 372}},                     // > ctrl-right
    {"scroll-10-left", CMD_SCROLL_10_LEFT, {60, 371}},                       // < ctrl-left
    {"switch-to-cc", CMD_SWITCH_TO_CC, {32}},                                // space
    {"switch-local-remote", CMD_SWITCH_LOCAL_REMOTE, {9}},                   // tab
    {"directory-mode-switch", CMD_DIRECTORY_MODE_SWITCH, {16}},              // ctrl-p
    {"bookmarks", CMD_BOOKMARKS, {2}},                                       // ctrl-b
    {"login-anonymous", CMD_LOGIN_ANONYMOUS, {12}},                          // ctrl-l
    {"login-named", CMD_LOGIN_NAMED, {14}},                                  // ctrl-n
    {"no-operation", CMD_NO_OPERATION, {65, 305}},                           // A alt-n
    {"logoff", CMD_LOGOFF, {11}},                                            // ctrl-k
    {"exit", CMD_EXIT, {324}},                                               // f10
    {"download", CMD_DOWNLOAD, {68, 319}},                                   // D f5
    {"upload", CMD_UPLOAD, {85, 320, 344}},                                  // U f6 shift-f5
    {"download-all-dirs", CMD_DOWNLOAD_ALL_DIRS, {4, 364}},                  // ctrl-d alt-f5
    {"upload-all-dirs", CMD_UPLOAD_ALL_DIRS, {21}},                          // ctrl-u
    {"download-byname", CMD_DOWNLOAD_BYNAME, {71, 288}},                     // G alt-d
    {"save-listing", CMD_SAVE_LISTING, {76, 287}},                           // L alt-s
    {"information", CMD_INFORMATION, {73, 279}},                             // I alt-i
    {"history", CMD_HISTORY, {}},  // Up and Down in a field go through its history
    {"autocontrol", CMD_AUTOCONTROL, {74}},                                  // J
    {"change-transfer-mode", CMD_CHANGE_TRANSFER_MODE, {20}},                // ctrl-t
    {"useflags", CMD_USEFLAGS, {70, 289}},                                   // F alt-f
    {"quote", CMD_QUOTE, {81, 272}},                                         // Q alt-q
    {"save-bookmark", CMD_SAVE_BOOKMARK, {66, 318}},                         // B f4
    {"screen-redraw", CMD_SCREEN_REDRAW, {10}},                              // ctrl-enter
    {"view-int", CMD_VIEW_INT, {22, 317}},                                   // ctrl-v f3
    {"view-ext", CMD_VIEW_EXT, {86, 362}},                                   // V alt-f3
    {"delete", CMD_DELETE, {322}},                                           // f8
    {"mkdir", CMD_MKDIR, {321}},                                             // f7
    {"rename", CMD_RENAME, {82}},                                            // R
    {"search", CMD_SEARCH, {6}},                                             // ctrl-f
    {"repeat-search", CMD_REPEAT_SEARCH, {7}},                               // ctrl-g
    {"sort-name", CMD_SORT_NAME, {78, 352}},                                 // N ctrl-f3
    {"sort-ext", CMD_SORT_EXT, {88, 353}},                                   // X ctrl-f4
    {"sort-time", CMD_SORT_TIME, {84, 354}},                                 // T ctrl-f5
    {"sort-size", CMD_SORT_SIZE, {83, 355}},                                 // S ctrl-f6
    {"sort-unsort", CMD_SORT_UNSORT, {89, 356}},                             // Y ctrl-f7
    {"sort-reverse", CMD_SORT_REVERSE, {69, 357}},                           // E ctrl-f8
    {"reread", CMD_REREAD, {18}},                                            // ctrl-r
    {"enter-directory", CMD_ENTER_DIRECTORY, {93, 374}},                     // ] ctrl-pgdn
    {"go-root", CMD_GO_ROOT, {28, 92}},                                      // ctrl-\ backslash
    {"go-up", CMD_GO_UP, {91, 388}},                                         // [ ctrl-pgup
    {"change-directory", CMD_CHANGE_DIRECTORY, {67, 302}},                   // C alt-c
    {"change-local-drive", CMD_CHANGE_LOCAL_DRIVE, {}},  // no drives on Linux
    {"load-descriptions", CMD_LOAD_DESCRIPTIONS, {79, 280}},                 // O alt-o
    {"hide-descriptions", CMD_HIDE_DESCRIPTIONS, {15}},                      // ctrl-o
    {"select-all", CMD_SELECT_ALL, {1, 400}},                                // ctrl-a ctrl-numplus
    {"deselect-all", CMD_DESELECT_ALL, {24, 398}},                           // ctrl-x ctrl-numminus
    {"select", CMD_SELECT, {77, 338}},                                       // M insert
    {"select-by-filter", CMD_SELECT_BY_FILTER, {43}},                        // plus
    {"deselect-by-filter", CMD_DESELECT_BY_FILTER, {45}},                    // minus
    {"invert-selection", CMD_INVERT_SELECTION, {42}},                        // asterisk
    {"select-alldirs", CMD_SELECT_ALLDIRS, {334}},                           // alt-numplus
    {"deselect-alldirs", CMD_DESELECT_ALLDIRS, {25, 330}},                   // ctrl-y alt-numminus
    {"transfer-queue", CMD_TRANSFER_QUEUE, {87, 273}},                       // W alt-w
};

// Names here are for reading only: the settings file cannot rebind these.
const CommandDef nav_command_table[NAV_COMMAND_COUNT] = {
    {"nav-up", CMD_NAV_UP, {328}},
    {"nav-down", CMD_NAV_DOWN, {336}},
    {"nav-right", CMD_NAV_RIGHT, {333}},
    {"nav-left", CMD_NAV_LEFT, {331}},
    {"nav-page-up", CMD_NAV_PAGE_UP, {329}},
    {"nav-page-down", CMD_NAV_PAGE_DOWN, {337}},
    {"nav-home", CMD_NAV_HOME, {327}},
    {"nav-end", CMD_NAV_END, {335}},
    {"nav-escape", CMD_NAV_ESCAPE, {27}},
    {"nav-enter", CMD_NAV_ENTER, {13}},
    {"nav-backspace", CMD_NAV_BACKSPACE, {8}},
};

CommandCode bound_command(KeyCode key) {
  if (key < 0 || key >= KEY_MAP_SIZE) return CMD_NOTHING;
  return key_map[key];
}
