/*
 * Turns numbers into panel texts: sizes in a fixed 11-column field with comma-grouped digits, a
 * short size scaled into a unit that the language names, and month names. format_size fills one
 * static buffer, and each call overwrites it. short_size and month_name take their words and
 * printf formats from msg(), so their output follows the loaded language.
 */
#include "ui/format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/messages.h"

namespace {
constexpr std::uint64_t SIZE_SHOWN_MAX = 999'999'999;  // the widest that fits 11 characters
constexpr int SIZE_TEXT_LEN = 11;
}  // namespace

const char* format_size(std::uint64_t n) {
  static char text[SIZE_TEXT_LEN + 1];
  n = std::min(n, SIZE_SHOWN_MAX);
  std::memset(text, ' ', SIZE_TEXT_LEN);
  text[SIZE_TEXT_LEN] = '\0';
  int pos = SIZE_TEXT_LEN - 1, digits = 0;
  do {
    // Writing right to left, a comma goes before digits 4, 7 and 10, so 1234567 gives "
    // 1,234,567".
    if (digits > 0 && digits % 3 == 0) text[pos--] = ',';
    text[pos--] = static_cast<char>('0' + n % 10);
    n /= 10;
    digits++;
  } while (n != 0);
  return text;
}

const char* format_entry_size(std::int64_t n) {
  static const char blank[SIZE_TEXT_LEN + 1] = "           ";
  return n < 0 ? blank : format_size(static_cast<std::uint64_t>(n));
}

const char* month_name(int m) {
  if (m < 0 || m > 11) return "???";
  return msg(static_cast<MessageId>(M_JAN + m));
}

std::string short_size(double bytes) {
  std::vector<std::string> units;
  const std::string names = msg(M_SIZE_UNITS);
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = std::min(names.find(' ', at), names.size());
    if (end > at) units.push_back(names.substr(at, end - at));
    at = end + 1;
  }
  if (units.empty()) units.push_back("");
  std::size_t unit = 0;
  bytes = std::max(bytes, 0.0);
  // The test is against 1000 but the division is by 1024, so 1000 bytes shows as 1.0 KB. The last
  // unit keeps any larger size.
  while (bytes >= 1000 && unit + 1 < units.size()) {
    bytes /= 1024;
    ++unit;
  }
  char text[64];
  // Bytes are whole: "21 B", not "21.0 B".
  std::snprintf(text, sizeof text, msg(unit == 0 ? M_SHORT_BYTES : M_SHORT_SIZE), bytes, units[unit].c_str());
  return text;
}
