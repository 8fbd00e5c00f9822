// Redraw by parts: commands say what they changed, the main loop draws it
// once per key. refresh_display draws at once, for the few places that must
// show a state before a long wait.
#pragma once

constexpr int REDRAW_FILES = 0x02;   // file rows and bottom line, then the status line
constexpr int REDRAW_STATUS = 0x08;  // status line
constexpr int REDRAW_FRAME = 0x10;   // the four frame lines
constexpr int REDRAW_ALL = 0xFF;
constexpr int NO_REDRAW = 0;
constexpr int REDRAW_ROWS = REDRAW_FILES | REDRAW_STATUS;

void refresh_display(int parts);

// Adds parts to what the main loop draws before it reads the next key.
void redraw_later(int parts);
// The parts asked for since the last call, forgotten: what redraw_pending
// would draw.
int take_redraw_parts();
// Draws the parts asked for since the last call, if any, and forgets them.
void redraw_pending();
