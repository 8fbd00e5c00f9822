// Trimming, replacing, comparing and splitting texts.
#include "util/text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

void trim_right(std::string& text, const char* set) {
  const std::size_t keep = text.find_last_not_of(set == nullptr ? "" : set);
  text.resize(keep == std::string::npos ? 0 : keep + 1);
}

void trim_right(char* text, const char* set) {
  if (text == nullptr || set == nullptr) return;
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
      if (text[in + 1] == pair) ++in;  // CR LF and LF CR are one line end
      text[out++] = '\0';
    } else {
      text[out++] = c;
    }
  }
  text[out] = '\0';
  return static_cast<int>(out + 1);
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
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
    const bool line_end = c == '\n' || c == '\t' || (c == '\r' && i + 1 < out.size() && out[i + 1] == '\n');
    if (!(keep_line_ends && line_end)) out[i] = '?';
  }
  return out;
}

std::string formatted(const char* format, va_list ap) {
  va_list again;
  va_copy(again, ap);
  const int length = std::vsnprintf(nullptr, 0, format, ap);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}
