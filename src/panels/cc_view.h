// The control-connection view: the log of the whole dialogue with the
// server, its last lines (or those scrolled to) filling the screen.
#pragma once

void draw_cc_view();
