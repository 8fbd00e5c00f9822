/*
 * Tests the INI reader end to end: each case writes its file text to a fresh temporary file, loads
 * it with ini_load and runs one lookup chosen by Reader through run, which turns the return code
 * and the read value into a pair of int and text. Numbers are compared as decimal text and the raw
 * image can be compared byte for byte, so both how a file is stored and how lookups read it are
 * checked. A second test covers a failed load, lookups on an image never loaded, and the field and
 * hex helpers called directly.
 */
#include "config/ini.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Owns a uniquely named file under /tmp for one case and removes it when destroyed.
class TempFile {
 public:
  explicit TempFile(const std::string& contents) {
    char name[] = "/tmp/tarn_ini_XXXXXX";
    int fd = mkstemp(name);
    path_ = name;
    if (fd >= 0) {
      // A short write is reported as a failure of the case rather than ignored.
      EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
      close(fd);
    }
  }
  ~TempFile() { unlink(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// image returns the whole loaded image and first_line the line ini_find_section returns; the other
// readers call the typed lookups.
enum class Reader { image, first_line, text, integer, boolean, hex };

struct IniCase {
  std::string file;
  Reader reader;
  const char* section;
  const char* key;
  int index;
  int result;
  std::string value;  // text, or the number read in decimal
};

// Runs one lookup; the out parameter starts at a sentinel so that "left
// unchanged" is visible ("?" for texts, 7 for numbers).
std::pair<int, std::string> run(const IniText& ini, const IniCase& c) {
  switch (c.reader) {
    case Reader::image:
      // ini.size counts the final INI_END byte, so the expected images end in "\32", octal for 26,
      // and their section headers start with "\1", the value of INI_SECTION_MARK.
      return {1, std::string(ini.bytes.get(), ini.size)};
    case Reader::first_line: {
      const char* line = ini_find_section(ini, c.section);
      return {line != nullptr, line ? line : ""};
    }
    case Reader::text: {
      std::string out = "?";
      int r = ini_get_string(ini, c.section, c.key, c.index, out);
      return {r, out};
    }
    case Reader::integer: {
      int out = 7;
      int r = ini_get_int(ini, c.section, c.key, c.index, out);
      return {r, std::to_string(out)};
    }
    case Reader::boolean: {
      int out = 7;
      int r = ini_get_bool(ini, c.section, c.key, c.index, out);
      return {r, std::to_string(out)};
    }
    case Reader::hex: {
      std::uint8_t out = 7;
      int r = ini_get_hex_byte(ini, c.section, c.key, c.index, out);
      // The byte goes to std::to_string as a number, so 31 reads as "31" and not as a character.
      return {r, std::to_string(out)};
    }
  }
  return {};
}

}  // namespace

TEST(IniReader, LinesAndLookups) {
  // Most cases put their lines under this [s] header.
  const std::string s = "[s]\n";
  // Worked traces: in "[a]x key = 1" the character right after "]" is dropped and " key = 1" is
  // the first line; bytes 1, 26 and 0 are dropped from lines while 7, 9, 27, 127 and 255 stay; a
  // value of 300 x's gives 254 because the text after "=" is cut to 255 characters, its leading
  // space included, before the field trims that space. Only the first section matching without
  // case is searched, so a key under a second "[options]" is not found, and of two equal keys the
  // first wins.
  const std::vector<IniCase> cases = {
      // The image and section boundaries.
      {"[a]", Reader::image, "", "", 0, 1, "\1[a]\0\32"s},
      {"[a]", Reader::first_line, "a", "", 0, 0, ""},
      {"", Reader::image, "", "", 0, 1, "\32"},
      {"; only\n; comments", Reader::image, "", "", 0, 1, "\32"},
      {"\r\n\n[s]\r\n\n; x\nk=1\r\n", Reader::image, "", "", 0, 1, "\1[s]\0k=1\0\32"s},
      {"k=v\x01\x1a\x00w\x7f\xff\x07\x1b\tz"s, Reader::image, "", "", 0, 1, "k=vw\x7f\xff\x07\x1b\tz\0\32"s},
      {"[a]x key = 1\n", Reader::first_line, "a", "", 0, 1, " key = 1"},
      {"[a]x\nkey = 1\n", Reader::text, "a", "key", 1, 1, "1"},
      {"[a]\n[b]\nk=1\n", Reader::first_line, "a", "", 0, 0, ""},
      {"[a\nk=1\n", Reader::text, "a", "k", 1, 0, "?"},
      {"[a]\nx=1\n[b]\ny=2", Reader::text, "a", "y", 1, 0, "?"},
      {"k = v\n[s]\nj = w\n", Reader::text, "s", "k", 1, 0, "?"},
      {"k = v\n[s]\n", Reader::text, "", "k", 1, 0, "?"},
      // Comments, semicolons, control bytes.
      {s + "key = value ; note\n", Reader::text, "s", "key", 1, 1, "value ; note"},
      {s + "key = value ; note\r\n", Reader::text, "s", "key", 1, 1, "value ; note"},
      {s + "  ;x = 1\n", Reader::text, "s", ";x", 1, 1, "1"},
      {s + ";x = 1\n", Reader::text, "s", ";x", 1, 0, "?"},
      {s + "k = a\x01\x1a\x00" "b\n"s, Reader::text, "s", "k", 1, 1, "ab"},
      {s + "k =\ta\tb\t\n", Reader::text, "s", "k", 1, 1, "a\tb"},
      // Section and key matching.
      {"[Options]\ndebug = 1\n[options]\nport = 2\n", Reader::text, "options", "debug", 1, 1, "1"},
      {"[Options]\ndebug = 1\n[options]\nport = 2\n", Reader::text, "options", "port", 1, 0, "?"},
      {"[ options ]\ndebug = 1\n", Reader::text, "options", "debug", 1, 0, "?"},
      {"[S]\n  KEY  = 1\n", Reader::text, "s", "key", 1, 1, "1"},
      {s + "k = 1\nk = 2\n", Reader::text, "s", "k", 1, 1, "1"},
      {s + "k\nk = 2\n", Reader::text, "s", "k", 1, 1, "2"},
      {s + "a,k = 1\n", Reader::text, "s", "a,k", 1, 0, "?"},
      {s + "k = 1\n", Reader::text, "s", "missing", 1, 0, "?"},
      // Fields.
      {s + "port = 2121, 21\n", Reader::text, "s", "port", 1, 1, "2121"},
      {s + "port = 2121, 21\n", Reader::text, "s", "port", 2, 1, "21"},
      {s + "port = 2121, 21\n", Reader::text, "s", "port", 3, 0, ""},
      {s + "key = a = b, z\n", Reader::text, "s", "key", 1, 1, "b"},
      {s + "key = a = b, z\n", Reader::text, "s", "key", 2, 1, "z"},
      {s + "name = a,b\n", Reader::text, "s", "name", 1, 1, "a"},
      {s + "name = \"a,b\"\n", Reader::text, "s", "name", 1, 1, "a,b"},
      {s + "name = \"a=b\", c\n", Reader::text, "s", "name", 1, 1, "a=b"},
      {s + "name = \"a=b\", c\n", Reader::text, "s", "name", 2, 1, "c"},
      {s + "name = \"  x\"\n", Reader::text, "s", "name", 1, 1, "  x"},
      {s + "name = \"x  \"\n", Reader::text, "s", "name", 1, 1, "x"},
      {s + "exit =\n", Reader::text, "s", "exit", 1, 1, ""},
      {s + "exit =\n", Reader::text, "s", "exit", 2, 0, ""},
      {s + "exit = f10,\n", Reader::text, "s", "exit", 2, 1, ""},
      {s + "k = " + std::string(300, 'x') + "\n", Reader::text, "s", "k", 1, 1, std::string(254, 'x')},
      // Typed readers.
      {s + "debug = Yes\n", Reader::boolean, "s", "debug", 1, 1, "1"},
      {s + "debug = OFF\n", Reader::boolean, "s", "debug", 1, 1, "0"},
      {s + "debug = 0\n", Reader::boolean, "s", "debug", 1, 1, "0"},
      {s + "debug = TRUE\n", Reader::boolean, "s", "debug", 1, 0, "7"},
      {s + "debug = yes\n", Reader::boolean, "s", "other", 1, 0, "7"},
      {s + "default-port = abc\n", Reader::integer, "s", "default-port", 1, 1, "0"},
      {s + "n = -42x\n", Reader::integer, "s", "n", 1, 1, "-42"},
      {s + "n = \" +7\"\n", Reader::integer, "s", "n", 1, 1, "7"},
      {s + "n = 99999999999\n", Reader::integer, "s", "n", 1, 1, std::to_string(INT_MAX)},
      {s + "n = -99999999999\n", Reader::integer, "s", "n", 1, 1, std::to_string(INT_MIN)},
      {s + "n = 5\n", Reader::integer, "s", "m", 1, 0, "0"},
      {s + "c = 1F\n", Reader::hex, "s", "c", 1, 1, "31"},
      {s + "c = 1\n", Reader::hex, "s", "c", 1, 0, "0"},
      {s + "c = 01F\n", Reader::hex, "s", "c", 1, 0, "0"},
      {s + "c = zz\n", Reader::hex, "s", "c", 1, 1, "0"},
      {s + "c = \" a\"\n", Reader::hex, "s", "c", 1, 1, "10"},
      {s + "c = 1F\n", Reader::hex, "s", "d", 1, 0, "0"},
  };
  for (const IniCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "file [" << c.file << "] " << c.section << "/" << c.key
                                    << " #" << c.index);
    TempFile file(c.file);
    IniText ini;
    // A failed load ends this whole test here, since the later checks would read an empty image.
    ASSERT_EQ(ini_load(file.path(), ini), INI_LOADED);
    auto [result, value] = run(ini, c);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(value, c.value);
  }
}

TEST(IniReader, LoadFailuresAndHelpers) {
  IniText ini;
  EXPECT_EQ(ini_load("/nonexistent/tarn.ini", ini), INI_CANT_OPEN);
  EXPECT_EQ(ini.bytes, nullptr);
  // An image never loaded finds nothing.
  std::string out = "?";
  // The lookup fails on the null image and out keeps its "?", since ini_get_string writes out only
  // after a key is found.
  EXPECT_EQ(ini_get_string(ini, "s", "k", 1, out), 0);
  EXPECT_EQ(out, "?");

  EXPECT_EQ(ini_next_line(nullptr), nullptr);
  EXPECT_EQ(ini_get_field("key = v", 0, out), 1);
  EXPECT_EQ(out, "key");
  // For index 0 the first unquoted separator must be "=", here it is ",", so no key is read and
  // out is left cleared.
  EXPECT_EQ(ini_get_field("a, key = v", 0, out), 0);
  EXPECT_EQ(out, "");
  // parse_hex skips blanks, CR and LF included, and stops at the first character that is no hex
  // digit.
  EXPECT_EQ(parse_hex(" \t\r\n1fz"), 31);
  EXPECT_EQ(parse_hex("g"), 0);
  // parse_hex has no byte limit; ini_get_hex_byte keeps to one byte by demanding a field of
  // exactly two characters.
  EXPECT_EQ(parse_hex("FFFF"), 65535);
}
