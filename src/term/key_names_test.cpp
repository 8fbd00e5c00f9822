/*
 * Checks key_from_name() against names with their expected codes: changes of case, aliases sharing
 * one code, and near misses (wrong separator, trailing space, bare prefix, f13) that must give -1.
 */
#include "term/key_names.h"

#include <gtest/gtest.h>

#include <vector>

TEST(KeyNames, LookupIgnoresCaseAndNeedsTheWholeName) {
  const std::vector<std::pair<const char*, KeyCode>> cases = {
      {"F1", 315},          {"f1", 315},           {"Alt-X", 301},       {"ALT-x", 301},
      {"alt-x", 301},       {"r", 82},             {"R", 82},            {"d", 68},
      {"0", 48},            {"shift-tab", -1},     {"shift+tab", 271},   {"SHIFT+INSERT", 423},
      {"ctrl-enter", 10},   {"ctrl-numenter", 10}, {"esc", 27},          {"ctrl-lrbracket", 27},
      {"alt-f12", 396},     {"ctrl-f11", 393},     {"ctrl-2", 259},      {"alt-questionmark", 309},
      {"alt-0", 385},       {"alt-rparenth", 385}, {"ctrl-gold", 399},   {"numenter", 13},
      {"ctrl-backspace", 127}, {"", -1},           {"f1 ", -1},          {"f", 70},
      {"alt-", -1},         {"f13", -1},
  };
  // Streaming the name labels which case failed.
  for (const auto& [name, code] : cases) EXPECT_EQ(key_from_name(name), code) << name;
  // A null name gives -1 without any scan.
  EXPECT_EQ(key_from_name(nullptr), -1);
}
