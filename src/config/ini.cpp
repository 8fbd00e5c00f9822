#include "config/ini.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr std::uint64_t INI_MAX_FILE_SIZE = 64u << 20;

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool equal_fold(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_separator(char c) { return c == ',' || c == '='; }

bool at_line_end(char c) { return c == '\0' || c == INI_SECTION_MARK || c == INI_END; }

// Turns file bytes into image bytes: drops comments, empty lines and control
// bytes, ends lines with NUL and marks section headers.
struct ImageBuilder {
  char* out;
  bool line_start = true;
  bool in_comment = false;

  void feed(unsigned char c) {
    if (in_comment) {
      if (c == '\n') {
        in_comment = false;
        line_start = true;
      }
      return;
    }
    if (line_start && c == ';') {
      in_comment = true;
      line_start = false;
      return;
    }
    if (c == '\n') {
      if (!line_start) *out++ = '\0';
      line_start = true;
      return;
    }
    if (c >= 32 || c == 7 || c == 9 || c == 27) {
      if (line_start && c == '[') *out++ = INI_SECTION_MARK;
      *out++ = static_cast<char>(c);
      line_start = false;
    }
  }

  void finish() {
    if (!line_start && !in_comment) *out++ = '\0';
    *out++ = INI_END;
  }
};

// Copies one field: leading blanks skipped, quotes dropped (they only
// protect separators and leading blanks), trailing blanks removed.
void extract_field(const char* p, std::string& out) {
  while (is_blank(*p)) ++p;
  bool quoted = false;
  for (; *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && is_separator(*p)) break;
    out += *p;
  }
  while (!out.empty() && is_blank(out.back())) out.pop_back();
}

// Decimal with optional leading blanks and sign; stops at the first
// non-digit and saturates instead of overflowing.
int parse_decimal(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<int>(-value);
  return static_cast<int>(std::min<long long>(value, INT_MAX));
}

}  // namespace

int ini_load(const char* path, IniText& ini) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return INI_CANT_OPEN;
  off_t end = lseek(fd, 0, SEEK_END);
  if (end < 0 || lseek(fd, 0, SEEK_SET) < 0) {
    close(fd);
    return INI_NO_SIZE;
  }
  // Every image line needs at least one retained byte, so at most one marker
  // and one NUL per file byte, plus the last NUL and the terminator.
  // A settings file is a few kilobytes; an absurd size is refused as a lack
  // of memory rather than attempted.
  auto file_size = static_cast<std::uint64_t>(end);
  if (file_size > INI_MAX_FILE_SIZE) {
    close(fd);
    return INI_NO_MEMORY;
  }
  std::size_t capacity = 2 * static_cast<std::size_t>(file_size) + 2;
  std::unique_ptr<char[]> image(new (std::nothrow) char[capacity]);
  if (!image) {
    close(fd);
    return INI_NO_MEMORY;
  }

  ImageBuilder builder{image.get()};
  char chunk[4096];
  // Reading no more than the size found keeps a growing file within the
  // image's capacity.
  std::uint64_t remaining = file_size;
  while (remaining > 0) {
    ssize_t n = read(fd, chunk, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, remaining)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return INI_CANT_OPEN;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) builder.feed(static_cast<unsigned char>(chunk[i]));
    remaining -= static_cast<std::uint64_t>(n);
  }
  close(fd);
  builder.finish();

  ini.size = static_cast<std::size_t>(builder.out - image.get());
  ini.bytes = std::move(image);
  return INI_LOADED;
}

const char* ini_find_section(const IniText& ini, std::string_view name) {
  if (!ini.bytes) return nullptr;
  for (const char* p = ini.bytes.get(); *p != INI_END; ++p) {
    if (*p != INI_SECTION_MARK) continue;
    const char* header = p + 2;  // the name begins after the "["
    std::size_t i = 0;
    while (i < name.size() && header[i] != '\0' && fold(header[i]) == fold(name[i])) ++i;
    if (i < name.size() || header[i] != ']') continue;
    // Text after the "]" loses its first character and is read as a line.
    const char* first = header + i + 2;
    if (*first == INI_SECTION_MARK || *first == INI_END) return nullptr;
    return first;
  }
  return nullptr;
}

const char* ini_next_line(const char* line) {
  if (!line) return nullptr;
  while (!at_line_end(*line)) ++line;
  if (*line != '\0') return nullptr;
  ++line;
  if (*line == INI_SECTION_MARK || *line == INI_END) return nullptr;
  return line;
}

int ini_get_field(const char* text, int index, std::string& out) {
  out.clear();
  if (!text || index < 0) return 0;
  bool quoted = false;
  const char* sep = text;
  for (; *sep != '\0' && !is_separator(*sep); ++sep)
    if (*sep == '"') quoted = !quoted;

  const char* p = text;
  if (index == 0) {
    if (*sep != '=') return 0;
  } else {
    // "a = b, c" as a value: what precedes the "=" is not a field.
    if (*sep == '=' && !quoted) p = sep + 1;
    bool in_quotes = false;
    for (int passed = 1; passed < index; ++p) {
      if (*p == '\0') return 0;
      if (*p == '"')
        in_quotes = !in_quotes;
      else if (!in_quotes && is_separator(*p))
        ++passed;
    }
  }
  extract_field(p, out);
  return 1;
}

int ini_find_key(const IniText& ini, std::string_view section, std::string_view key,
                 std::string& value) {
  value.clear();
  std::string name;
  for (const char* line = ini_find_section(ini, section); line; line = ini_next_line(line)) {
    if (!ini_get_field(line, 0, name)) continue;
    if (name.size() > INI_MAX_TEXT) name.resize(INI_MAX_TEXT);
    if (!equal_fold(name, key)) continue;
    const char* text = std::strchr(line, '=') + 1;
    value.assign(text, std::min(std::strlen(text), INI_MAX_TEXT));
    return 1;
  }
  return 0;
}

int ini_get_string(const IniText& ini, std::string_view section, std::string_view key,
                   int index, std::string& out) {
  std::string value;
  if (!ini_find_key(ini, section, key, value)) return 0;
  return ini_get_field(value.c_str(), index, out);
}

int ini_get_int(const IniText& ini, std::string_view section, std::string_view key,
                int index, int& out) {
  std::string field;
  if (!ini_get_string(ini, section, key, index, field)) {
    out = 0;
    return 0;
  }
  out = parse_decimal(field.c_str());
  return 1;
}

int ini_get_bool(const IniText& ini, std::string_view section, std::string_view key,
                 int index, int& out) {
  std::string field;
  if (!ini_get_string(ini, section, key, index, field)) return 0;
  for (const char* word : {"yes", "on", "1"}) {
    if (equal_fold(field, word)) {
      out = 1;
      return 1;
    }
  }
  for (const char* word : {"no", "off", "0"}) {
    if (equal_fold(field, word)) {
      out = 0;
      return 1;
    }
  }
  return 0;
}

int ini_get_hex_byte(const IniText& ini, std::string_view section, std::string_view key,
                     int index, std::uint8_t& out) {
  out = 0;
  std::string field;
  if (!ini_get_string(ini, section, key, index, field) || field.size() != 2) return 0;
  out = static_cast<std::uint8_t>(parse_hex(field.c_str()));
  return 1;
}

int parse_hex(const char* text) {
  while (is_blank(*text)) ++text;
  unsigned value = 0;
  for (;; ++text) {
    char c = fold(*text);
    if (c >= '0' && c <= '9')
      value = value * 16 + static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      value = value * 16 + static_cast<unsigned>(c - 'a' + 10);
    else
      break;
  }
  return static_cast<int>(value);
}
