// The fixed table of terminal escape sequences and their key codes.
#pragma once
#include <array>
#include <cstdint>

#include "term/keys.h"

struct EscapeEntry {
  std::uint64_t sequence;  // ESC in the lowest byte, the k-th following byte in byte k
  KeyCode code;
};

constexpr int ESCAPE_TABLE_SIZE = 117;
extern const std::array<EscapeEntry, ESCAPE_TABLE_SIZE> escape_table;

// Packs up to 8 bytes of text into a sequence value, first byte lowest.
constexpr std::uint64_t sequence_value(const char* bytes) {
  std::uint64_t value = 0;
  for (int k = 0; k < 8 && bytes[k] != '\0'; ++k)
    value |= std::uint64_t(static_cast<unsigned char>(bytes[k])) << (8 * k);
  return value;
}
