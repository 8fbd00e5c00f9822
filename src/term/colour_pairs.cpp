// Hands out curses colour pairs for attribute bytes, reusing pairs once the
// terminal runs out of them.
#include "term/colour_pairs.h"

#include <curses.h>

#include <algorithm>

namespace {

constexpr int GREY = 7, BLACK = 0;

}  // namespace

ColourPairTable colour_pairs = {{}, 0, 1};

short curses_colour(int number) {
  // PC colour order (blue is 1) differs from the curses order (red is 1).
  static constexpr short map[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return map[number & 7];
}

void reset_pair_table(ColourPairTable& table, int library_pairs) {
  table.capacity = std::clamp(library_pairs, 0, PAIR_TABLE_SIZE);
  for (int i = 0; i < table.capacity; ++i) table.entries[i] = {GREY, BLACK};
}

int pair_for_attr(ColourPairTable& table, Attribute attr, PairDeclarer declare) {
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  // Pair 1 is light grey on black; with no room beyond it everything uses it.
  if (table.capacity < 3) return 1;
  const int searched = std::min(table.in_use, table.capacity - 1);
  for (int i = 1; i <= searched; ++i)
    if (table.entries[i].fg == fg && table.entries[i].bg == bg) return i;

  if (table.in_use < table.capacity - 1)
    ++table.in_use;
  else
    table.in_use = 2;  // wrap, never reusing pair 1
  table.entries[table.in_use] = {fg, bg};
  if (declare != nullptr)
    declare(static_cast<short>(table.in_use), curses_colour(fg), curses_colour(bg));
  return table.in_use;
}
