// Trimming, replacing, comparing and splitting texts.
#include "util/text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

void trim_right(std::string& text, const char* set) {
  // A null set counts as empty and trims nothing; npos means every character is in the set or the
  // text is empty, so all of it goes.
  const std::size_t keep = text.find_last_not_of(set == nullptr ? "" : set);
  text.resize(keep == std::string::npos ? 0 : keep + 1);
}

void trim_right(char* text, const char* set) {
  if (text == nullptr || set == nullptr) return;
  // Walks back from the end, writing a NUL over each trailing character found in set, e.g. "x.."
  // with "." leaves "x".
  for (std::size_t n = std::strlen(text); n > 0 && std::strchr(set, text[n - 1]) != nullptr; --n) {
    text[n - 1] = '\0';
  }
}

void replace_char(std::string& text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
}

int prefix_length(const char* name, const char* typed) {
  if (name == nullptr || typed == nullptr) return 0;
  int count = 0;
  // The casts keep bytes above 127 valid for tolower; counting stops at the first difference or
  // the end of either text.
  while (name[count] != '\0' && typed[count] != '\0' &&
         std::tolower(static_cast<unsigned char>(name[count])) ==
             std::tolower(static_cast<unsigned char>(typed[count]))) {
    ++count;
  }
  return count;
}

const char* log_timestamp_at(std::time_t when) {
  static char stamp[32];
  std::tm local;
  if (localtime_r(&when, &local) == nullptr) {
    stamp[0] = '\0';
    return stamp;
  }
  std::snprintf(stamp, sizeof stamp, "%02u/%02u/%02u %02u:%02u",
                static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_mon + 1),
                static_cast<unsigned>((local.tm_year % 100 + 100) % 100), static_cast<unsigned>(local.tm_hour),
                static_cast<unsigned>(local.tm_min));
  return stamp;
}

const char* log_timestamp() { return log_timestamp_at(std::time(nullptr)); }

int split_lines(char* text) {
  if (text == nullptr) return 0;
  std::size_t out = 0;
  for (std::size_t in = 0; text[in] != '\0'; ++in) {
    const char c = text[in];
    if (c == '\r' || c == '\n') {
      const char pair = c == '\r' ? '\n' : '\r';
      // Only the other half of the pair joins, so CR CR or LF LF stay two line ends with an empty
      // line between them.
      if (text[in + 1] == pair) ++in;  // CR LF and LF CR are one line end
      text[out++] = '\0';
    } else {
      text[out++] = c;
    }
  }
  text[out] = '\0';
  // out + 1 counts the final terminator, e.g. a, LF, b becomes a, NUL, b, NUL and returns 4.
  return static_cast<int>(out + 1);
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string printable(std::string_view text, bool keep_line_ends) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 0x20 && c != 0x7F) continue;
    // A CR is a line end only before an LF, so a lone CR is replaced even with keep_line_ends;
    // bytes from 0x80 up pass, leaving UTF-8 intact.
    const bool line_end = c == '\n' || c == '\t' || (c == '\r' && i + 1 < out.size() && out[i + 1] == '\n');
    if (!(keep_line_ends && line_end)) out[i] = '?';
  }
  return out;
}

namespace {

// One UTF-8 sequence at the start of text: its code point and length, or
// -1 and 1 for a byte that starts none (overlong, surrogate, cut short).
struct Utf8Char {
  long code;
  std::size_t length;
};

Utf8Char next_utf8(std::string_view text) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  // Continuation bytes and the overlong leads 0xC0 and 0xC1 get length 0; leads from 0xF5 land in
  // the three-byte branch and are rejected by the next check.
  const std::size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || lead >= 0xF5 || text.size() < length) return {-1, 1};
  // 0x7F >> length keeps the lead's payload bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 =
  // 0xE9.
  long code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) return {-1, 1};
    code = (code << 6) | (c & 0x3F);
  }
  static constexpr long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // smallest rejects overlong forms, e.g. E0 80 80 decodes to 0 although three-byte forms start at
  // 0x800.
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return {-1, 1};
  return {code, length};
}

bool is_bidi_control(long code) {
  return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
         code == 0x200F || code == 0x061C;
}

TextFault code_fault(long code) {
  if (code < 0) return TextFault::NOT_UTF8;
  if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return TextFault::CONTROL;
  return is_bidi_control(code) ? TextFault::BIDI : TextFault::NONE;
}

}  // namespace

TextFault text_fault(std::string_view text) {
  while (!text.empty()) {
    const Utf8Char c = next_utf8(text);
    const TextFault fault = code_fault(c.code);
    if (fault != TextFault::NONE) return fault;
    text.remove_prefix(c.length);
  }
  return TextFault::NONE;
}

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Char c = next_utf8(text);
    char escape[16];
    if (code_fault(c.code) == TextFault::NONE)
      out.append(text.substr(0, c.length));
    else if (c.length == 1)
      out.append(escape, static_cast<std::size_t>(std::snprintf(escape, sizeof escape, "\\x%02x",
                                                                static_cast<unsigned char>(text[0]))));
    else
      out.append(escape, static_cast<std::size_t>(std::snprintf(escape, sizeof escape, "\\u%04lx", c.code)));
    text.remove_prefix(c.length);
  }
  return out;
}

std::string formatted(const char* format, va_list ap) {
  va_list again;
  va_copy(again, ap);
  // Measuring uses up ap, so the second call needs the copy; the size passed leaves room for the
  // NUL written at text[size()], and a negative length gives an empty text.
  const int length = std::vsnprintf(nullptr, 0, format, ap);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}
