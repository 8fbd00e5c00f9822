// The redraw entry point every command calls after it changed something.
#pragma once

constexpr int REDRAW_FILES = 0x02;   // file rows and bottom line, then the status line
constexpr int REDRAW_STATUS = 0x08;  // status line
constexpr int REDRAW_FRAME = 0x10;   // the four frame lines
constexpr int REDRAW_ALL = 0xFF;

void refresh_display(int parts);
