// Names of keys for the key bindings of the settings file.
#include "term/key_names.h"

#include <iterator>

#include "term/key_codes.h"

// Single letters come first so that a letter in either case names the capital.
constexpr KeyName key_name_table[] = {
    {"A", 65}, {"B", 66}, {"C", 67}, {"D", 68}, {"E", 69}, {"F", 70}, {"G", 71}, {"H", 72},
    {"I", 73}, {"J", 74}, {"K", 75}, {"L", 76}, {"M", 77}, {"N", 78}, {"O", 79}, {"P", 80},
    {"Q", 81}, {"R", 82}, {"S", 83}, {"T", 84}, {"U", 85}, {"V", 86}, {"W", 87}, {"X", 88},
    {"Y", 89}, {"Z", 90},
    {"0", 48}, {"1", 49}, {"2", 50}, {"3", 51}, {"4", 52}, {"5", 53}, {"6", 54}, {"7", 55},
    {"8", 56}, {"9", 57},
    {"ctrl-a", 1}, {"ctrl-b", 2}, {"ctrl-c", 3}, {"ctrl-d", 4}, {"ctrl-e", 5}, {"ctrl-f", 6},
    {"ctrl-g", 7}, {"ctrl-h", 8}, {"ctrl-i", 9}, {"ctrl-j", 10}, {"ctrl-k", 11}, {"ctrl-l", 12},
    {"ctrl-m", 13}, {"ctrl-n", 14}, {"ctrl-o", 15}, {"ctrl-p", 16}, {"ctrl-q", 17},
    {"ctrl-r", 18}, {"ctrl-s", 19}, {"ctrl-t", 20}, {"ctrl-u", 21}, {"ctrl-v", 22},
    {"ctrl-w", 23}, {"ctrl-x", 24}, {"ctrl-y", 25}, {"ctrl-z", 26},
    {"esc", 27},
    {"approx", 126}, {"backapostrophe", 96}, {"exclamation", 33}, {"at", 64}, {"grate", 35},
    {"dollar", 36}, {"percentsign", 37}, {"caret", 94}, {"ampersand", 38}, {"asterisk", 42},
    {"lparenth", 40}, {"rparenth", 41}, {"minus", 45}, {"underline", 95}, {"plus", 43},
    {"equalsign", 61}, {"vertline", 124}, {"backslash", 92},
    {"backspace", 8}, {"tab", 9}, {"enter", 13}, {"space", 32},
    {"lrbracket", 91}, {"rrbracket", 93}, {"lcbracket", 123}, {"rcbracket", 125}, {"colon", 58},
    {"semicolon", 59}, {"doublequote", 34}, {"apostrophe", 39}, {"lessthan", 60}, {"comma", 44},
    {"greaterthan", 62}, {"period", 46}, {"questionmark", 63}, {"slash", 47}, {"ctrl-tab", 404},
    {"ctrl-enter", 10},
    {"ctrl-lrbracket", 27}, {"ctrl-lcbracket", 27},
    {"ctrl-backslash", 28}, {"ctrl-vertline", 28},
    {"ctrl-rrbracket", 29}, {"ctrl-rcbracket", 29},
    {"ctrl-6", 30}, {"ctrl-caret", 30},
    {"ctrl-minus", 31}, {"ctrl-underline", 31},
    {"ctrl-backspace", 127},
    {"ctrl-2", 259}, {"ctrl-at", 259},
    {"alt-a", alt_letter_codes[0]}, {"alt-b", alt_letter_codes[1]},
    {"alt-c", alt_letter_codes[2]}, {"alt-d", alt_letter_codes[3]},
    {"alt-e", alt_letter_codes[4]}, {"alt-f", alt_letter_codes[5]},
    {"alt-g", alt_letter_codes[6]}, {"alt-h", alt_letter_codes[7]},
    {"alt-i", alt_letter_codes[8]}, {"alt-j", alt_letter_codes[9]},
    {"alt-k", alt_letter_codes[10]}, {"alt-l", alt_letter_codes[11]},
    {"alt-m", alt_letter_codes[12]}, {"alt-n", alt_letter_codes[13]},
    {"alt-o", alt_letter_codes[14]}, {"alt-p", alt_letter_codes[15]},
    {"alt-q", alt_letter_codes[16]}, {"alt-r", alt_letter_codes[17]},
    {"alt-s", alt_letter_codes[18]}, {"alt-t", alt_letter_codes[19]},
    {"alt-u", alt_letter_codes[20]}, {"alt-v", alt_letter_codes[21]},
    {"alt-w", alt_letter_codes[22]}, {"alt-x", alt_letter_codes[23]},
    {"alt-y", alt_letter_codes[24]}, {"alt-z", alt_letter_codes[25]},
    {"alt-1", 376}, {"alt-exclamation", 376}, {"alt-2", 377}, {"alt-at", 377}, {"alt-3", 378},
    {"alt-grate", 378}, {"alt-4", 379}, {"alt-dollar", 379}, {"alt-5", 380},
    {"alt-percentsign", 380}, {"alt-6", 381}, {"alt-caret", 381}, {"alt-7", 382},
    {"alt-ampersand", 382}, {"alt-8", 383}, {"alt-asterisk", 383}, {"alt-9", 384},
    {"alt-lparenth", 384}, {"alt-0", 385}, {"alt-rparenth", 385},
    {"alt-esc", 257},
    {"alt-backapostrophe", 297}, {"alt-approx", 297},
    {"alt-minus", 387}, {"alt-underline", 387},
    {"alt-plus", 386}, {"alt-equalsign", 386},
    {"alt-backslash", 299}, {"alt-vertline", 299},
    {"alt-lrbracket", 282}, {"alt-lcbracket", 282},
    {"alt-rrbracket", 283}, {"alt-rcbracket", 283},
    {"alt-semicolon", 295}, {"alt-colon", 295},
    {"alt-apostrophe", 296}, {"alt-doublequote", 296},
    {"alt-comma", 307}, {"alt-lessthan", 307},
    {"alt-period", 308}, {"alt-greaterthan", 308},
    {"alt-slash", 309}, {"alt-questionmark", 309},
    {"alt-tab", 421}, {"alt-backspace", 270}, {"alt-enter", 284},
    {"shift+tab", 271}, {"shift+insert", 423},
    {"f1", 315}, {"f2", 316}, {"f3", 317}, {"f4", 318}, {"f5", 319}, {"f6", 320}, {"f7", 321},
    {"f8", 322}, {"f9", 323}, {"f10", 324}, {"f11", 389}, {"f12", 390},
    {"ctrl-f1", 350}, {"ctrl-f2", 351}, {"ctrl-f3", 352}, {"ctrl-f4", 353}, {"ctrl-f5", 354},
    {"ctrl-f6", 355}, {"ctrl-f7", 356}, {"ctrl-f8", 357}, {"ctrl-f9", 358}, {"ctrl-f10", 359},
    {"ctrl-f11", 393}, {"ctrl-f12", 394},
    {"shift-f1", 340}, {"shift-f2", 341}, {"shift-f3", 342}, {"shift-f4", 343}, {"shift-f5", 344},
    {"shift-f6", 345}, {"shift-f7", 346}, {"shift-f8", 347}, {"shift-f9", 348},
    {"shift-f10", 349}, {"shift-f11", 391}, {"shift-f12", 392},
    {"alt-f1", 360}, {"alt-f2", 361}, {"alt-f3", 362}, {"alt-f4", 363}, {"alt-f5", 364},
    {"alt-f6", 365}, {"alt-f7", 366}, {"alt-f8", 367}, {"alt-f9", 368}, {"alt-f10", 369},
    {"alt-f11", 395}, {"alt-f12", 396},
    {"insert", 338}, {"delete", 339}, {"home", 327}, {"end", 335}, {"pgup", 329}, {"pgdn", 337},
    {"left", 331}, {"right", 333}, {"up", 328}, {"down", 336},
    {"alt-insert", 418}, {"alt-delete", 419}, {"alt-home", 407}, {"alt-end", 415},
    {"alt-pgup", 409}, {"alt-pgdn", 417}, {"alt-left", 411}, {"alt-right", 413}, {"alt-up", 408},
    {"alt-down", 416},
    {"ctrl-insert", 402}, {"ctrl-delete", 403}, {"ctrl-home", 375}, {"ctrl-end", 373},
    {"ctrl-pgup", 388}, {"ctrl-pgdn", 374}, {"ctrl-left", 371}, {"ctrl-right", 372},
    {"ctrl-up", 397}, {"ctrl-down", 401},
    {"gold", 332}, {"numinsert", 338}, {"numdelete", 339}, {"numslash", 47}, {"numasterisk", 42},
    {"numminus", 45}, {"numplus", 43}, {"numenter", 13},
    {"alt-numslash", 420}, {"alt-numasterisk", 311}, {"alt-numminus", 330}, {"alt-numplus", 334},
    {"alt-numenter", 422},
    {"ctrl-numslash", 405}, {"ctrl-numasterisk", 406}, {"ctrl-numminus", 398},
    {"ctrl-numplus", 400}, {"ctrl-numenter", 10}, {"ctrl-gold", 399},
};

// The entry count must equal KEY_NAME_TABLE_SIZE from the header, so adding or removing a name
// means changing that constant too.
static_assert(std::size(key_name_table) == KEY_NAME_TABLE_SIZE, "key name table must be complete");

namespace {

// Folds case for ASCII only: just A-Z change, so any other byte, including those above 127, must
// match exactly; constexpr so that names_unique() can use it while compiling.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// True only when a and b are the whole same string ignoring case, never when one is a prefix of
// the other.
constexpr bool same_name(const char* a, const char* b) {
  // Advances while a has not ended and the current pair matches, so it stops at the end of a, at
  // the first mismatch, or at the end of b, since a nonzero byte of a never folds to the
  // terminator.
  for (; *a != '\0' && lower(*a) == lower(*b); ++a, ++b) {
  }
  // Equal only when both stopped at their terminators: "f1" against "f1 " stops with a at its zero
  // and b at a space, giving false, and "f" against "f1" fails the same way.
  return lower(*a) == lower(*b);
}

// Compares each pair once, 285 × 284 / 2 = 40,470 comparisons, evaluated by the compiler inside
// the static_assert below rather than at run time.
constexpr bool names_unique() {
  for (int i = 0; i < KEY_NAME_TABLE_SIZE; ++i)
    for (int j = i + 1; j < KEY_NAME_TABLE_SIZE; ++j)
      if (same_name(key_name_table[i].name, key_name_table[j].name)) return false;
  return true;
}
// With no two names equal under case folding, the lookup finds at most one match, so table order
// never changes its answer; codes, unlike names, may repeat (esc and ctrl-lrbracket are both 27,
// insert and numinsert both 338).
static_assert(names_unique(), "no two key names may differ only in case");

}  // namespace

// Scans the table in order and returns the code of the entry that matches the whole of name in any
// case, e.g. "ALT-x" finds alt-x, whose code alt_letter_codes[23] is 301.
KeyCode key_from_name(const char* name) {
  // same_name dereferences both strings, so a null name is refused before the scan.
  if (name == nullptr) return -1;
  for (const KeyName& k : key_name_table)
    if (same_name(k.name, name)) return k.code;
  // -1 for an unknown name, including "" and names with stray spaces; no entry has that code, and
  // 0 is kept for no key.
  return -1;
}
