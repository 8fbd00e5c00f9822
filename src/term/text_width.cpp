/*
 * Measures and walks text in one of two modes: byte mode, where every byte is one character of one
 * column, and UTF-8 mode, chosen by set_utf8_text or by detect_text_mode from the locale's
 * codeset. In UTF-8 mode char_at decodes well-formed sequences and turns each malformed one into
 * REPLACEMENT_CHARACTER consuming a single byte, so loops always advance. shown_char and
 * char_columns then decide what a character shows as and how many columns it takes. The width,
 * fitting, skipping and prefix functions all loop over char_at, so the mode must stay the same
 * while one string is handled.
 */
#include "term/text_width.h"

#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <cwchar>
#include <cwctype>
#include <utility>

namespace {

// The mode flag read by every function here.
bool utf8_mode = false;

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// A well-formed UTF-8 sequence at text[at]: no overlong forms, no
// surrogates, nothing above U+10FFFF.
TextChar decode_utf8(const unsigned char* s, int len, int at) {
  const unsigned char lead = s[at];
  if (lead < 0x80) return {lead, 1};
  const int n = sequence_length(lead);
  // Invalid lead bytes (0x80-0xC1, 0xF5-0xFF) and sequences cut off by len come back as one
  // replacement byte.
  if (n == 1 || at + n > len) return {REPLACEMENT_CHARACTER, 1};
  // The mask keeps the lead's payload bits: 0x1F for n = 2, 0x0F for n = 3, 0x07 for n = 4.
  char32_t code = lead & (0xFF >> (n + 1));
  for (int i = 1; i < n; ++i) {
    if (!continuation(s[at + i])) return {REPLACEMENT_CHARACTER, 1};
    code = (code << 6) | (s[at + i] & 0x3F);
  }
  // Example: E0 80 80 decodes to 0, below 0x800, so it is an overlong form and is replaced.
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return {REPLACEMENT_CHARACTER, 1};
  return {code, n};
}

char32_t fold_case(char32_t code) {
  // Byte mode folds ASCII letters only; higher bytes compare exactly.
  if (!utf8_mode) return static_cast<char32_t>(code < 128 ? std::tolower(static_cast<int>(code)) : code);
  return static_cast<char32_t>(std::towlower(static_cast<wint_t>(code)));
}

}  // namespace

void set_utf8_text(bool on) { utf8_mode = on; }

bool utf8_text() { return utf8_mode; }

void detect_text_mode() {
  const char* codeset = nl_langinfo(CODESET);
  utf8_mode = codeset != nullptr &&
              (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

int sequence_length(unsigned char lead) {
  if (!utf8_mode) return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

TextChar char_at(const char* text, int len, int at) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (!utf8_mode) return {s[at], 1};
  return decode_utf8(s, len, at);
}

bool is_control_char(char32_t code) {
  // 0x80-0x9F count as controls only in UTF-8 mode; in byte mode those bytes are shown as they
  // are.
  return code < 32 || code == 127 || (utf8_mode && code >= 0x80 && code < 0xA0);
}

bool is_format_char(char32_t code) {
  // The invisible format characters: marks, joiners, embeddings, overrides,
  // isolates, the byte-order mark, annotation and tag characters.
  static constexpr std::pair<char32_t, char32_t> ranges[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  for (const auto& [low, high] : ranges)
    if (code >= low && code <= high) return true;
  return false;
}

char32_t shown_char(char32_t code) {
  // Controls are checked first, so they become blanks in either mode.
  if (is_control_char(code)) return U' ';
  if (!utf8_mode || code < 0x80) return code;
  // A format character from a server could turn the rest of a row around
  // or hide a letter: it shows as what it is, something not printable.
  if (is_format_char(code) || wcwidth(static_cast<wchar_t>(code)) < 0) return REPLACEMENT_CHARACTER;
  return code;
}

int char_columns(char32_t code) {
  // Format and unprintable characters take one column, matching the replacement character shown in
  // their place; combining characters get 0 from wcwidth.
  if (!utf8_mode || is_control_char(code) || code < 0x80 || is_format_char(code)) return 1;
  const int width = wcwidth(static_cast<wchar_t>(code));
  return width < 0 ? 1 : width;
}

int text_columns(const char* text, int len) {
  if (!utf8_mode) return std::max(len, 0);
  int columns = 0;
  for (int at = 0; at < len;) {
    const TextChar c = char_at(text, len, at);
    columns += char_columns(c.code);
    at += c.bytes;
  }
  return columns;
}

int text_columns(const std::string& text) { return text_columns(text.data(), static_cast<int>(text.size())); }

int fit_bytes(const char* text, int len, int width) {
  // Example: len 10 with width 4 gives 4 bytes; a negative width gives 0.
  if (!utf8_mode) return std::clamp(len, 0, std::max(width, 0));
  int columns = 0, at = 0;
  while (at < len) {
    const TextChar c = char_at(text, len, at);
    const int w = char_columns(c.code);
    // A character that would pass width stops the fit, while zero-width combining characters
    // always fit.
    if (columns + w > width) break;
    columns += w;
    at += c.bytes;
  }
  return at;
}

int skip_chars(const char* text, int len, int count) {
  // In byte mode count is clamped to 0..len.
  if (!utf8_mode) return std::clamp(count, 0, std::max(len, 0));
  int at = 0;
  for (int i = 0; i < count && at < len; ++i) {
    at += char_at(text, len, at).bytes;
    // Combining characters belong to the character before them.
    while (at < len && char_columns(char_at(text, len, at).code) == 0) at += char_at(text, len, at).bytes;
  }
  return at;
}

std::string fit_columns(const std::string& text, int width) {
  width = std::max(width, 0);
  const int len = static_cast<int>(text.size());
  const int kept = fit_bytes(text.data(), len, width);
  std::string out = text.substr(0, static_cast<std::size_t>(kept));
  // fit_bytes keeps the kept text within width, so the padding is never negative: "ab" at width 4
  // becomes "ab  ".
  out.append(static_cast<std::size_t>(width - text_columns(out.data(), kept)), ' ');
  return out;
}

// Returns how many bytes at the start of typed match the start of name, comparing character by
// character with case folded and stopping at the first difference.
int typed_prefix_bytes(const char* name, const char* typed) {
  if (name == nullptr || typed == nullptr) return 0;
  const int name_len = static_cast<int>(std::char_traits<char>::length(name));
  const int typed_len = static_cast<int>(std::char_traits<char>::length(typed));
  int n = 0, t = 0;
  while (n < name_len && t < typed_len) {
    const TextChar a = char_at(name, name_len, n), b = char_at(typed, typed_len, t);
    if (fold_case(a.code) != fold_case(b.code)) break;
    // Broken sequences are the same only byte for byte.
    if (a.code == REPLACEMENT_CHARACTER &&
        (a.bytes != b.bytes || std::memcmp(name + n, typed + t, static_cast<std::size_t>(a.bytes)) != 0))
      break;
    n += a.bytes;
    t += b.bytes;
  }
  // The result counts bytes of typed, which can differ from the bytes matched in name when the
  // folded characters have different encoded lengths.
  return t;
}
