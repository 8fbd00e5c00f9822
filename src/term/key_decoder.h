// Turning the bytes a terminal sends into one key code. Kept apart from the
// terminal so that scripted byte streams can drive it.
#pragma once
#include "term/keys.h"

// How long the byte after an ESC may take, so a lone ESC is still recognised.
constexpr int ESC_WAIT_MS = 400;
// Bytes that may follow the ESC of one sequence.
constexpr int MAX_SEQUENCE_TAIL = 7;

struct ByteSource {
  // A byte 0-255, or -1 when none arrived within wait milliseconds (-1 waits without limit).
  virtual int read_byte(int wait) = 0;
  // Puts a byte back so that the next read_byte returns it first.
  virtual void unread_byte(int byte) = 0;

 protected:
  ~ByteSource() = default;
};

KeyCode decode_key(ByteSource& in, int delay);
