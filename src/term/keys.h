// Keyboard input as PC-style key codes: 1-255 the byte sent, 256 + scan code
// for extended keys, 0 for no key or an unknown sequence.
#pragma once
#include <cstdint>

using KeyCode = std::int32_t;

KeyCode get_key();            // waits for a key
KeyCode poll_key();           // 0 at once when nothing is waiting
KeyCode read_key(int delay);  // -1 waits, 0 does not
KeyCode translate_sequence(std::uint64_t value);
KeyCode key_from_name(const char* name);  // -1 when unknown

// Tests replace the terminal as the source of keys; nullptr restores it.
// The source is called with the same delay read_key() would wait.
using KeySource = KeyCode (*)(int delay);
void set_key_source(KeySource source);

// A chore for a user who is idle at a panel or a view (the keepalive):
// called before each wait for a key, it does what is due and returns the
// milliseconds until it wants to be called again, -1 for not until a key.
using IdleTask = int (*)();
void set_idle_task(IdleTask task);
// get_key() for the waits where no exchange with a server is under way
// (the main loop, the viewer): the idle task runs while it waits.
KeyCode get_idle_key();
// Called by the idle task when something it took in is to be drawn:
// get_idle_key then returns 0 at once, so that its caller draws.
void wake_idle_wait();
