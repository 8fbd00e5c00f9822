#include "util/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

TEST(PoolTest, CopiesStayIntactAcrossBlocks) {
  // More than one block's worth of texts; every copy must survive later ones.
  std::vector<std::pair<std::string, const char*>> copies;
  for (int i = 0; i < 40000; ++i) {
    std::string text = "entry-" + std::to_string(i);
    copies.emplace_back(text, pool_strdup(text.c_str()));
  }
  for (const auto& [text, copy] : copies) ASSERT_STREQ(text.c_str(), copy);
}

TEST(PoolTest, OversizedEmptyAndNullTexts) {
  const std::string big(300000, 'x');  // larger than a block
  const char* big_copy = pool_strdup(big);
  EXPECT_EQ(big, big_copy);

  // After an oversized block a fresh block holds the next texts back to back.
  const char* a = pool_strdup("ab");
  const char* b = pool_strdup("cd");
  EXPECT_STREQ("ab", a);
  EXPECT_STREQ("cd", b);
  EXPECT_EQ(a + 3, b);

  EXPECT_STREQ("", pool_strdup(""));
  EXPECT_STREQ("", pool_strdup(static_cast<const char*>(nullptr)));
  // A view without a terminator gets one.
  const char* part = pool_strdup(std::string_view("hello world", 5));
  EXPECT_STREQ("hello", part);
  EXPECT_EQ(big, big_copy);
}

TEST(PoolTest, AdoptedTextKeepsItsCharacters) {
  std::string text(100000, 'y');
  text[5] = '\0';  // inner NULs stay
  const char* before = text.data();
  char* adopted = pool_adopt(std::move(text));
  EXPECT_EQ(before, adopted);  // taken over, not copied
  EXPECT_EQ(adopted[5], '\0');
  EXPECT_EQ(adopted[99999], 'y');
  EXPECT_EQ(adopted[100000], '\0');
  EXPECT_STREQ("", pool_adopt(std::string()));
}

TEST(PoolTest, HugePageAdviceKeepsContents) {
  std::vector<char> block(5 << 20, 'z');  // spans at least one aligned 2 MiB stretch
  use_huge_pages(block.data(), block.size());
  use_huge_pages(block.data() + 1, 100);  // too small: nothing
  use_huge_pages(nullptr, 0);
  EXPECT_EQ(std::count(block.begin(), block.end(), 'z'), static_cast<long>(block.size()));
}
