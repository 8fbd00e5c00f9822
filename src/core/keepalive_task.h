// The keepalive of the browsing session while the user is idle.
#pragma once

// The idle task of the key waits (term/keys.h): sends the `keepalive` NOOP
// when it is due and returns the milliseconds until the next one, or -1
// while there is none to send (the setting is 0, or no site is connected).
int keepalive_task();
