// Help pages: multi-line messages shown in a framed, scrollable window.
#pragma once
#include "config/messages.h"

// Shows the message id (M_HLP_MAIN, M_HLP_SHORT, M_HLP_CC ...) as a help page.
void show_help(MessageId id);
// The window itself, given a nullptr-terminated array of lines. Closes on ESC.
void help_window(const char* const* lines);
