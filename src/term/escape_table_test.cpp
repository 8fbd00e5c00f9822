/*
 * Checks the escape table against a list written out separately. Every listed sequence must
 * translate to its code, the list must have 117 distinct sequences, and every table entry must be
 * in the list. Together these mean the table holds exactly the list. Single bytes must pass
 * through unchanged, and unknown sequences must give 0.
 */
#include "term/escape_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "term/keys.h"

namespace {

struct Expected {
  std::string bytes;
  KeyCode code;
};

// ESC followed by each tail in turn, the codes counting up from first.
void add_counting(std::vector<Expected>& rows, std::vector<std::string> tails, KeyCode first) {
  for (const std::string& tail : tails) rows.push_back({"\x1b" + tail, first++});
}

// Navigation and function keys are written as plain numbers, so a change to a KC_ constant fails
// here. Alt letters and the Ctrl forms are taken from key_from_name, which ties them to the
// key-name table.
std::vector<Expected> described_sequences() {
  std::vector<Expected> rows = {
      {"\x1b[2~", 338}, {"\x1b[3~", 339}, {"\x1b[H", 327}, {"\x1b[1~", 327}, {"\x1b[F", 335},
      {"\x1b[4~", 335}, {"\x1b[5~", 329}, {"\x1b[6~", 337}, {"\x1b[A", 328}, {"\x1b[B", 336},
      {"\x1b[D", 331},  {"\x1b[C", 333},  {"\x1b[E", 332}, {"\x1b[G", 332},
  };
  add_counting(rows, {"OP", "OQ", "OR", "OS"}, 315);
  add_counting(rows, {"[[A", "[[B", "[[C", "[[D", "[[E"}, 315);
  add_counting(rows, {"OT", "OU", "OV", "OW", "OX", "OY"}, 319);
  add_counting(rows, {"[15~", "[17~", "[18~", "[19~", "[20~", "[21~"}, 319);
  add_counting(rows, {"[23~", "[24~", "[25~", "[26~", "[28~", "[29~", "[31~", "[32~", "[33~", "[34~"},
               340);
  add_counting(rows, {"Op", "Oq", "Or", "Os", "Ot", "Ou", "Ov", "Ow", "Ox", "Oy"}, 340);
  // Alt plus a letter gives what the key-name table calls that key.
  for (char c = 'a'; c <= 'z'; ++c)
    rows.push_back({std::string("\x1b") + c, key_from_name((std::string("alt-") + c).c_str())});
  add_counting(rows, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, 376);
  std::vector<Expected> singles = {
      {"`", 297},  {"-", 387},  {"=", 386},  {"\\", 299}, {"\x7f", 270}, {"\t", 421},
      {"\r", 284}, {"[", 282},  {"]", 283},  {";", 295},  {"'", 296},    {",", 307},
      {".", 308},  {"/", 309},  {" ", 424},  {"\x1b", 257}};
  for (const Expected& s : singles) rows.push_back({"\x1b" + s.bytes, s.code});
  // xterm's Ctrl forms, by the key-name table's codes.
  const std::vector<std::pair<std::string, const char*>> xterm_ctrl = {
      {"[1;5D", "ctrl-left"}, {"[1;5C", "ctrl-right"}, {"[1;5A", "ctrl-up"},
      {"[1;5B", "ctrl-down"}, {"[1;5H", "ctrl-home"},  {"[1;5F", "ctrl-end"},
      {"[5;5~", "ctrl-pgup"}, {"[6;5~", "ctrl-pgdn"},  {"[2;5~", "ctrl-insert"},
      {"[3;5~", "ctrl-delete"}};
  for (const auto& [tail, name] : xterm_ctrl) rows.push_back({"\x1b" + tail, key_from_name(name)});
  return rows;
}

}  // namespace

TEST(EscapeTable, EveryDescribedSequenceAndNothingElse) {
  const std::vector<Expected> rows = described_sequences();
  // Matches ESCAPE_TABLE_SIZE; together with the uniqueness check, this makes the reverse check
  // below an equality.
  ASSERT_EQ(rows.size(), 117u);
  std::set<std::uint64_t> seen;
  for (const Expected& row : rows) {
    const std::uint64_t value = sequence_value(row.bytes.c_str());
    EXPECT_EQ(translate_sequence(value), row.code) << "sequence ESC" << row.bytes.substr(1);
    seen.insert(value);
  }
  // Fails if the list itself repeats a sequence, which would let a table entry go unchecked.
  EXPECT_EQ(seen.size(), rows.size());
  for (const EscapeEntry& e : escape_table) EXPECT_TRUE(seen.count(e.sequence)) << std::hex << e.sequence;
  // Fixed numbers for two Alt letters, so a mismatch between key_from_name and the table cannot
  // pass unnoticed.
  EXPECT_EQ(translate_sequence(sequence_value("\x1bx")), 301);
  EXPECT_EQ(translate_sequence(sequence_value("\x1b" "a")), 286);
}

TEST(EscapeTable, SingleBytesPassAndUnknownSequencesGiveZero) {
  // 0 and a lone ESC (27) are below 256 and so pass through; "\x1bO" is only the start of SS3
  // sequences and is no entry of its own.
  const std::vector<std::pair<std::uint64_t, KeyCode>> cases = {
      {0, 0}, {27, 27}, {'a', 'a'}, {255, 255},
      {sequence_value("\x1bX"), 0},     // capitals are not Alt letters
      {sequence_value("\x1bO"), 0},     // an unfinished sequence
      {sequence_value("\x1b[11~"), 0},  // sent by some terminals, not ours
      {sequence_value("\x1b[A~"), 0},
  };
  for (const auto& [value, code] : cases) EXPECT_EQ(translate_sequence(value), code) << value;
}
