// The question before leaving a connection behind; the counting of marked
// files it uses lives with the panels.
#pragma once
#include "panels/marked_count.h"

// 1 to go ahead (not connected, or the user said yes), 0 to stay.
int confirm_logoff();
