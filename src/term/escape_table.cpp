// Escape sequences of the Linux console and xterm, matched as one 64-bit value.
#include "term/escape_table.h"

#include <array>

#include "term/key_codes.h"

namespace {

// Filled during constant evaluation; count is the next free slot, and the static_assert below
// checks that it ends at exactly ESCAPE_TABLE_SIZE.
struct TableBuilder {
  std::array<EscapeEntry, ESCAPE_TABLE_SIZE> entries{};
  int count = 0;

  constexpr void add(const char* bytes, KeyCode code) {
    entries[count++] = {sequence_value(bytes), code};
  }
  // One sequence per code, the codes counting up from first.
  constexpr void add_run(const char* const* list, int n, KeyCode first) {
    for (int i = 0; i < n; ++i) add(list[i], first + i);
  }
  // Builds the two bytes ESC and second, NUL-terminated; for 'a' the value is 0x1B | 0x61 << 8 =
  // 0x611B.
  constexpr void add_pair(char second, KeyCode code) {
    const char bytes[3] = {'\x1b', second, '\0'};
    add(bytes, code);
  }
};

// Several sequences may map to one code, such as both Home forms, but no sequence may appear
// twice.
constexpr TableBuilder build_escape_table() {
  TableBuilder t;
  t.add("\x1b[2~", KC_INSERT);
  t.add("\x1b[3~", KC_DELETE);
  t.add("\x1b[H", KC_HOME);
  t.add("\x1b[1~", KC_HOME);
  t.add("\x1b[F", KC_END);
  t.add("\x1b[4~", KC_END);
  t.add("\x1b[5~", KC_PGUP);
  t.add("\x1b[6~", KC_PGDN);
  t.add("\x1b[A", KC_UP);
  t.add("\x1b[B", KC_DOWN);
  t.add("\x1b[D", KC_LEFT);
  t.add("\x1b[C", KC_RIGHT);
  t.add("\x1b[E", KC_GOLD);
  t.add("\x1b[G", KC_GOLD);
  // xterm sends Ctrl with a cursor or editing key as modifier 5; the
  // bookmark browser and the viewer bind some of these.
  const char* xterm_ctrl_keys[] = {"\x1b[1;5D", "\x1b[1;5C", "\x1b[1;5F", "\x1b[6;5~", "\x1b[1;5H"};
  // Five codes in a row, 371 to 375, in the order the list gives.
  t.add_run(xterm_ctrl_keys, 5, 371);  // ctrl-left, -right, -end, -pgdn, -home
  t.add("\x1b[5;5~", 388);             // ctrl-pgup
  t.add("\x1b[1;5A", 397);             // ctrl-up
  t.add("\x1b[1;5B", 401);             // ctrl-down
  t.add("\x1b[2;5~", 402);             // ctrl-insert
  t.add("\x1b[3;5~", 403);             // ctrl-delete

  const char* ss3_f1_f4[] = {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS"};
  t.add_run(ss3_f1_f4, 4, KC_F1);
  const char* console_f1_f5[] = {"\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E"};
  // The console sends its own F1 to F5; these are counted from KC_F1 like the SS3 forms.
  t.add_run(console_f1_f5, 5, KC_F1);
  const char* ss3_f5_f10[] = {"\x1bOT", "\x1bOU", "\x1bOV", "\x1bOW", "\x1bOX", "\x1bOY"};
  // F5 starts at KC_F1 + 4 because F1 to F4 took the first four codes.
  t.add_run(ss3_f5_f10, 6, KC_F1 + 4);
  const char* csi_f5_f10[] = {"\x1b[15~", "\x1b[17~", "\x1b[18~",
                              "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  t.add_run(csi_f5_f10, 6, KC_F1 + 4);
  const char* csi_shift_f[] = {"\x1b[23~", "\x1b[24~", "\x1b[25~", "\x1b[26~", "\x1b[28~",
                               "\x1b[29~", "\x1b[31~", "\x1b[32~", "\x1b[33~", "\x1b[34~"};
  t.add_run(csi_shift_f, 10, KC_SHIFT_F1);
  const char* ss3_shift_f[] = {"\x1bOp", "\x1bOq", "\x1bOr", "\x1bOs", "\x1bOt",
                               "\x1bOu", "\x1bOv", "\x1bOw", "\x1bOx", "\x1bOy"};
  t.add_run(ss3_shift_f, 10, KC_SHIFT_F1);

  // The letter codes come from alt_letter_codes, not from a counted run.
  for (int i = 0; i < 26; ++i) t.add_pair(char('a' + i), alt_letter_codes[i]);
  // '0' is added on its own because it comes before '1' in character order, while KC_ALT_0 follows
  // the digit run.
  for (int i = 0; i < 9; ++i) t.add_pair(char('1' + i), KC_ALT_1 + i);
  t.add_pair('0', KC_ALT_0);

  t.add_pair('`', 297);
  t.add_pair('-', 387);
  t.add_pair('=', 386);
  t.add_pair('\\', 299);
  t.add_pair('\x7f', 270);
  t.add_pair('\t', 421);
  t.add_pair('\r', 284);
  t.add_pair('[', 282);
  t.add_pair(']', 283);
  t.add_pair(';', 295);
  t.add_pair('\'', 296);
  t.add_pair(',', 307);
  t.add_pair('.', 308);
  t.add_pair('/', 309);
  t.add_pair(' ', 424);
  t.add_pair('\x1b', KC_ALT_ESC);

  return t;
}

constexpr TableBuilder built = build_escape_table();
static_assert(built.count == ESCAPE_TABLE_SIZE, "escape table must have every entry");

// Runs at compile time over all 117 entries; a duplicate would never be reached, since
// translate_sequence returns the first match.
constexpr bool sequences_unique() {
  for (int i = 0; i < ESCAPE_TABLE_SIZE; ++i)
    for (int j = i + 1; j < ESCAPE_TABLE_SIZE; ++j)
      if (built.entries[i].sequence == built.entries[j].sequence) return false;
  return true;
}
static_assert(sequences_unique(), "no sequence may occur twice");

}  // namespace

const std::array<EscapeEntry, ESCAPE_TABLE_SIZE> escape_table = built.entries;

// A value below 256 is a single byte, including a lone ESC (27), and is returned as its own code.
// Longer values are searched one entry at a time; "\x1b[A" packs to 0x415B1B and gives KC_UP. An
// unknown value gives 0.
KeyCode translate_sequence(std::uint64_t value) {
  if (value < 256) return static_cast<KeyCode>(value);
  for (const EscapeEntry& e : escape_table)
    if (e.sequence == value) return e.code;
  return 0;
}
