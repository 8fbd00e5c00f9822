// Following the terminal's size. The signal only takes note; the next key
// read (get_key, poll_key) applies the new size and calls the hook, so the
// program redraws between two keys and never inside a drawing.
#pragma once

using ResizeHook = void (*)(int rows, int cols);
// Called with the new size after the curses screen has taken it.
void set_resize_hook(ResizeHook hook);

// Installs the SIGWINCH handler (restarting interrupted system calls, so a
// resize never breaks a network read). Called before the terminal starts.
void watch_resize();
// Asks for what a resize does (everything drawn anew) at the next key read.
void note_resize();
// A resize has been noted and not applied yet.
bool resize_pending();
// Reads the terminal's size, resizes the curses screen and calls the hook.
void apply_resize();
