// The table of curses colour pairs behind the PC-style attribute bytes.
#pragma once
#include <cstdint>

#include "term/screen.h"

constexpr int PAIR_TABLE_SIZE = 64;

struct ColourPairTable {
  struct Entry {
    std::int32_t fg, bg;  // colour numbers 0-7 as in an attribute
  };
  Entry entries[PAIR_TABLE_SIZE];
  int capacity;  // min(library pairs, 64), fixed when the terminal starts
  int in_use;    // highest pair handed out since the last wrap; never reset
};

extern ColourPairTable colour_pairs;

// Declares a pair to the library; init_pair() on a terminal.
using PairDeclarer = int (*)(short pair, short fg, short bg);

// Sets the capacity and every entry to light grey on black; keeps in_use.
void reset_pair_table(ColourPairTable& table, int library_pairs);
int pair_for_attr(ColourPairTable& table, Attribute attr, PairDeclarer declare);
short curses_colour(int number);
