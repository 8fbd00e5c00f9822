#include "ui/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/message_table.h"

TEST(FormatSize, GroupsDigitsInElevenCharacters) {
  struct Case {
    std::uint64_t n;
    const char* text;
  };
  const Case cases[] = {
      {0, "          0"},
      {999, "        999"},
      {1000, "      1,000"},
      {1234567, "  1,234,567"},
      {1000005, "  1,000,005"},
      {999999999, "999,999,999"},
      {1000000000, "999,999,999"},
      {4294967295u, "999,999,999"},
      {5368709120ull, "999,999,999"},  // 5 GiB
      {UINT64_MAX, "999,999,999"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(format_size(c.n)), c.text) << c.n;
  EXPECT_EQ(std::string(format_entry_size(-1)), std::string(11, ' '));
  EXPECT_EQ(std::string(format_entry_size(INT64_MIN)), std::string(11, ' '));
  EXPECT_EQ(std::string(format_entry_size(1234)), "      1,234");
}

TEST(FormatSize, MonthNamesComeFromTheLanguage) {
  reset_messages();
  set_message(M_JAN, "Jan");
  set_message(M_DEC, "Dez");
  EXPECT_STREQ(month_name(0), "Jan");
  EXPECT_STREQ(month_name(11), "Dez");
  for (int bad : {-1, 12, 1000}) EXPECT_STREQ(month_name(bad), "???") << bad;
  reset_messages();
}

TEST(FormatSize, ShortSizesTakeTheLargestUnitUnderAThousand) {
  reset_messages();
  set_message(M_SIZE_UNITS, "B KB MB GB TB");
  set_message(M_SHORT_SIZE, "%.1f %s");
  set_message(M_SHORT_BYTES, "%.0f %s");
  struct Case {
    double bytes;
    const char* text;
  };
  const Case cases[] = {
      {-5, "0 B"}, {999, "999 B"}, {1000, "1.0 KB"}, {4.2 * 1024 * 1024, "4.2 MB"}, {1e18, "909494.7 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(short_size(c.bytes), c.text) << c.bytes;
  // A language file without units still shows a number.
  set_message(M_SIZE_UNITS, "");
  // With no units there is one empty unit, so nothing is scaled and the bytes format prints 2048
  // followed by a blank.
  EXPECT_EQ(short_size(2048), "2048 ");
  reset_messages();
}
