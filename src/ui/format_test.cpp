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
