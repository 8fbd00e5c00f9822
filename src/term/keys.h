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
// A key typed during a wait on the server (its popup's), which only Esc
// answers: get_idle_key() gives it once the wait is over, so that a user
// typing ahead of a listing loses nothing. At most TYPED_AHEAD_MAX are
// kept, and none typed more than TYPED_AHEAD_MS before it is taken: keys
// pressed early in a long transfer were not meant for what follows it.
constexpr int TYPED_AHEAD_MAX = 16;
constexpr long long TYPED_AHEAD_MS = 3000;
void keep_typed_ahead(KeyCode key);
// Esc gave up the wait: what was typed before it goes too, as a
// terminal's interrupt flushes its input.
void forget_typed_ahead();
// Called by the idle task when something it took in is to be drawn:
// get_idle_key then returns 0 at once, so that its caller draws.
void wake_idle_wait();
