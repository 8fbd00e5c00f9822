#include "term/text_width.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/test_utf8.h"

namespace {

class Utf8Text : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!locale_.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  Utf8Locale locale_;
};

const std::string CJK = "\xe4\xb8\xad\xe6\x96\x87";  // two wide characters
const std::string E_ACUTE = "\xc3\xa9";
const std::string COMBINING = "e\xcc\x81";  // e and a combining acute accent

}  // namespace

TEST_F(Utf8Text, ColumnsFitsAndSkipsGoByCharacters) {
  struct Case {
    std::string text;
    int columns;
    int fit_width, fit_bytes;  // whole characters in fit_width columns
    int skip, skip_bytes;      // bytes after skip characters
  };
  const std::vector<Case> cases = {
      {"abc", 3, 2, 2, 1, 1},
      {E_ACUTE + "t" + E_ACUTE, 3, 2, 3, 1, 2},
      {CJK, 4, 3, 3, 1, 3},
      {"a" + CJK, 5, 2, 1, 2, 4},
      {COMBINING + "x", 2, 1, 3, 1, 3},
      {"a\xff" "b", 3, 2, 2, 2, 2},      // a broken byte is one replacement character
      {"\xe4\xb8", 2, 1, 1, 1, 1},        // a cut sequence: each byte broken
      {"\xc0\xaf", 2, 2, 2, 1, 1},        // an overlong form is broken
      {"\xed\xa0\x80", 3, 3, 3, 3, 3},    // so is a surrogate
      {"tab\tnl\n", 7, 7, 7, 4, 4},       // controls: one blank column each
      {"a\xe2\x80\xae" "b", 3, 2, 4, 2, 4},  // an override: one column, no combining
      {"\xe2\x80\x8b" "b", 2, 1, 3, 1, 3},      // so is a zero-width space
  };
  for (const Case& c : cases) {
    const int len = static_cast<int>(c.text.size());
    EXPECT_EQ(text_columns(c.text.data(), len), c.columns) << c.text;
    EXPECT_EQ(fit_bytes(c.text.data(), len, c.fit_width), c.fit_bytes) << c.text;
    EXPECT_EQ(skip_chars(c.text.data(), len, c.skip), c.skip_bytes) << c.text;
  }
}

TEST_F(Utf8Text, FormatCharactersShowAsReplacementCharacters) {
  // Overrides, isolates, marks, zero-width characters, the BOM, a tag.
  for (const char32_t code : {0x202E, 0x202A, 0x2066, 0x2069, 0x200E, 0x200B, 0x200D, 0x2060,
                              0xFEFF, 0x061C, 0xE0041}) {
    EXPECT_TRUE(is_format_char(code)) << std::hex << static_cast<unsigned>(code);
    EXPECT_EQ(shown_char(code), REPLACEMENT_CHARACTER) << std::hex << static_cast<unsigned>(code);
    EXPECT_EQ(char_columns(code), 1) << std::hex << static_cast<unsigned>(code);
  }
  // Printable neighbours stay as they are.
  for (const char32_t code : {0x2010, 0x2030, 0x2070, 0x20AC, 0xE9, 0x301, 0x4E2D, 0xFFFD}) {
    EXPECT_FALSE(is_format_char(code)) << std::hex << static_cast<unsigned>(code);
    EXPECT_EQ(shown_char(code), code) << std::hex << static_cast<unsigned>(code);
  }
}

TEST_F(Utf8Text, FitColumnsPadsAndNeverSplitsACharacter) {
  EXPECT_EQ(fit_columns(CJK, 3), "\xe4\xb8\xad ");
  EXPECT_EQ(fit_columns(CJK, 4), CJK);
  EXPECT_EQ(fit_columns(E_ACUTE, 3), E_ACUTE + "  ");
  EXPECT_EQ(fit_columns("abc", 0), "");
}

TEST_F(Utf8Text, TypedPrefixIgnoresCaseByCharacters) {
  struct Case {
    std::string name, typed;
    int bytes;
  };
  const std::vector<Case> cases = {
      {"\xc3\x89" "clair", E_ACUTE + "c", 3},  // É matches é
      {CJK, "\xe4\xb8\xad" "x", 3},
      {"README", "readx", 4},
      {"\xff" "a", "\xfe" "a", 0},  // broken bytes match only themselves
      {"\xff" "a", "\xff" "a", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(typed_prefix_bytes(c.name.c_str(), c.typed.c_str()), c.bytes) << c.name;
}

TEST(ByteText, EveryByteIsACharacterOfOneColumn) {
  set_utf8_text(false);
  const int len = static_cast<int>(CJK.size());
  EXPECT_EQ(text_columns(CJK.data(), len), 6);
  EXPECT_EQ(fit_bytes(CJK.data(), len, 4), 4);
  EXPECT_EQ(skip_chars(CJK.data(), len, 2), 2);
  EXPECT_EQ(fit_columns("ab", 4), "ab  ");
  EXPECT_EQ(typed_prefix_bytes("\xc3\x89t", "\xc3\xa9T"), 1);  // the second bytes differ
  EXPECT_EQ(typed_prefix_bytes("Mixed", "miX"), 3);
}
