/*
 * Tests how attribute bytes become curses colour pairs: reusing pairs, handing out new ones in
 * order, wrapping back to pair 2, and dropping to pair 1 when the terminal has too few pairs.
 * Every test starts from fresh_table, and each new pair is checked through what record is passed.
 */
#include "term/colour_pairs.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Shared by every test; fresh_table empties it, so each test sees only its own declarations.
std::vector<std::array<int, 3>> declared;

// Stands in for init_pair: keeps pair, foreground and background as curses colours, and returns 0.
int record(short pair, short fg, short bg) {
  declared.push_back({pair, fg, bg});
  return 0;
}

ColourPairTable fresh_table(int library_pairs) {
  // Starts like the global table, with in_use at 1, so the first new pair handed out is 2.
  ColourPairTable t = {{}, 0, 1};
  reset_pair_table(t, library_pairs);
  declared.clear();
  return t;
}

// Foreground in the low bits and background shifted by 4, the layout pair_for_attr reads back.
Attribute attr_of(int fg, int bg) { return static_cast<Attribute>(fg | bg << 4); }

}  // namespace

TEST(ColourPairs, SixtyTwoCombinationsThenWrapToTwo) {
  ColourPairTable t = fresh_table(256);
  EXPECT_EQ(t.capacity, 64);
  int expected = 2;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 8; ++fg) {
      if (fg == 7 && bg == 0) continue;
      const Attribute a = attr_of(fg, bg);
      if (expected <= 63) {
        EXPECT_EQ(pair_for_attr(t, a, record), expected) << int(a);
        ++expected;
      } else {
        // With capacity 64, pairs 2 to 63 hold 62 combinations; the next new one finds in_use at
        // 63, equal to capacity - 1, so it wraps to 2.
        EXPECT_EQ(pair_for_attr(t, a, record), 2) << "the 63rd new combination wraps";
      }
    }
  EXPECT_EQ(declared.size(), 63u);
  EXPECT_EQ(pair_for_attr(t, 0x07, record), 1);  // light grey on black is always pair 1
  EXPECT_EQ(declared.size(), 63u);
}

TEST(ColourPairs, BrightAndBit7ShareAPairAndColoursAreMapped) {
  ColourPairTable t = fresh_table(64);
  // Only the low three bits of each nibble count: 0x8F gives foreground 15 & 7 = 7 and background
  // 8 & 7 = 0, which is grey on black, pair 1.
  EXPECT_EQ(pair_for_attr(t, 0x8F, record), 1);
  EXPECT_EQ(pair_for_attr(t, 0x0F, record), 1);
  EXPECT_EQ(pair_for_attr(t, 0x17, record), 2);
  EXPECT_EQ(pair_for_attr(t, 0x9F, record), 2);
  EXPECT_EQ(pair_for_attr(t, 0x4E, record), 3);  // yellow on red
  EXPECT_EQ(pair_for_attr(t, 0x53, record), 4);  // cyan on magenta
  const std::vector<std::array<int, 3>> want = {{2, COLOR_WHITE, COLOR_BLUE},
                                                {3, COLOR_YELLOW, COLOR_RED},
                                                {4, COLOR_CYAN, COLOR_MAGENTA}};
  EXPECT_EQ(declared, want);
}

TEST(ColourPairs, SmallTerminalsAndRestarts) {
  ColourPairTable t = fresh_table(8);
  for (int fg = 1; fg <= 6; ++fg) EXPECT_EQ(pair_for_attr(t, attr_of(fg, 0), record), fg + 1);
  // Pairs 2 to 7 fill the capacity of 8, so 0x70 wraps to 2 and overwrites it.
  EXPECT_EQ(pair_for_attr(t, 0x70, record), 2);  // wrap
  // Pair 7 now lies above the in-use count, so its colours get a new pair.
  EXPECT_EQ(pair_for_attr(t, attr_of(6, 0), record), 3);

  reset_pair_table(t, 8);  // a restarted terminal keeps counting
  EXPECT_EQ(t.in_use, 3);
  // The reset turned every entry back to grey on black, so 0x70 finds no match and takes in_use +
  // 1 = 4.
  EXPECT_EQ(pair_for_attr(t, 0x70, record), 4);

  ColourPairTable tiny = fresh_table(2);
  // Capacity 2 is below 3, so pair 1 is returned and nothing is declared.
  EXPECT_EQ(pair_for_attr(tiny, 0x17, record), 1);
  EXPECT_TRUE(declared.empty());
}
