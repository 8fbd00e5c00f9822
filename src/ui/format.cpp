#include "ui/format.h"

#include <algorithm>
#include <cstring>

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
