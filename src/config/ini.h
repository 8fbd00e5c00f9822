// The INI reader: loads a settings file into one compact image and looks up
// sections, keys and the comma-separated fields of their values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The image: every retained line NUL-terminated, each section header
// preceded by INI_SECTION_MARK, the whole ended by INI_END. An empty
// (never loaded) image finds nothing.
struct IniText {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;  // bytes used, the terminator included
};

constexpr char INI_SECTION_MARK = 1;
constexpr char INI_END = 26;
constexpr std::size_t INI_MAX_TEXT = 255;  // longest key or value text

// Results of ini_load().
enum : int {
  INI_LOADED = 0,
  INI_NO_MEMORY = 1,
  INI_CANT_OPEN = 2,  // also a read error after opening
  INI_NO_SIZE = 3,
};

int ini_load(const char* path, IniText& ini);

// Lines are pointers into the image; nullptr means none.
const char* ini_find_section(const IniText& ini, std::string_view name);
const char* ini_next_line(const char* line);

// Index 0 is the key of a key line, 1 and above the fields of a value text.
int ini_get_field(const char* text, int index, std::string& out);
int ini_find_key(const IniText& ini, std::string_view section, std::string_view key,
                 std::string& value);

// Typed readers of field `index` of a key's value: 1 when read, 0 when the
// caller's default applies.
int ini_get_string(const IniText& ini, std::string_view section, std::string_view key,
                   int index, std::string& out);
int ini_get_int(const IniText& ini, std::string_view section, std::string_view key,
                int index, int& out);
int ini_get_bool(const IniText& ini, std::string_view section, std::string_view key,
                 int index, int& out);
int ini_get_hex_byte(const IniText& ini, std::string_view section, std::string_view key,
                     int index, std::uint8_t& out);
int parse_hex(const char* text);
