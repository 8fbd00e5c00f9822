// Hands a key to the handler of the current display mode, then to the
// general commands; beeps when nobody takes it.
#pragma once
#include "core/keymap.h"
#include "term/keys.h"

void dispatch_key(KeyCode key);

// The control-connection view's keys: 1 handled, 0 not.
int cc_view_command(KeyCode key);
// The commands that work in every view, and the quick search: 1 handled, 0 not.
int general_command(KeyCode key);

// The log's scroll position after a movement command in the control-connection
// view; top -1 follows the end. Commands that do not move return top.
int cc_scroll_after(CommandCode command, int top, int count, int rows);

// After a login: the login bell when ring (and login-bell) is on, and the
// remote panel when connected. Returns the parts to draw.
int show_site(bool ring);

// Opens the bookmark browser and logs in to the chosen bookmark. Returns the
// parts to draw.
int login_from_bookmark();
