/*
 * Tests the printf safety checks of the message table. It covers the argument kinds read from a
 * text, each id's conversions entry matched against itself, and the shipped English file (every id
 * defined, every text matching its conversions, widths that fit an 80-column screen). It also
 * checks the singular/plural choice of msg_count and count_text. The shipped-file test saves and
 * restores the table by hand, since it uses no fixture.
 */
#include "config/messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/language.h"
#include "config/message_table.h"

// Flags and widths add no kinds: "%-20.5s" gives just "s". In "%*d %.*s" the star gives i and d
// gives i, then ".*" gives i and s gives s, which makes "iiis". "100%" fails because
// conversion_class meets the terminating NUL. "% %" fails because, after the space flag, "%" is
// not a known conversion letter.
TEST(MessageConversions, ArgumentKindsOfATextCases) {
  struct Case {
    const char* text;
    int result;
    const char* kinds;
  };
  const std::vector<Case> cases = {
      {"plain text", 0, ""},
      {"100%% sure", 0, ""},
      {"%s and %d", 0, "si"},
      {"%-20.5s|%+05d|% i|%#x|%o|%u|%c|%hd", 0, "siiiiiii"},
      {"%ld %lu %lld %zu %jd %td", 0, "llqzjt"},
      {"%f %.0f %e %g %Lf", 0, "ffffF"},
      {"%*d %.*s", 0, "iiis"},
      {"100%", 1, ""},          // a lone "%" at the end
      {"%n", 1, ""},            // writes to memory
      {"%p", 1, ""},
      {"%1$s", 1, ""},          // positional
      {"%*1$d", 1, ""},
      {"%ls", 1, ""},           // wide text
      {"%y", 1, ""},
      {"% %", 1, ""},
  };
  for (const Case& c : cases) {
    std::string kinds;
    EXPECT_EQ(c.result, text_conversions(c.text, kinds)) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(c.kinds, kinds) << c.text;
    }
  }
}

// Every named id must have a table entry, and the entry must parse into kinds.
TEST(MessageConversions, EveryIdHasAValidEntry) {
  for (int i = 0; i < message_name_count; i++) {
    MessageId id = message_names[i].id;
    const char* entry = message_conversions(id);
    ASSERT_NE(nullptr, entry) << message_names[i].name;
    // The entry itself, written as a format ("slu" as "%s%lu"), must match.
    std::string fixed;
    // A "%" goes before each letter except one that follows "l", so "l" becomes a modifier of the
    // next letter. Trace of "slu": s gives "%s", l gives "%l", u after l gives "u", which yields
    // "%s%lu".
    for (const char* p = entry; *p; p++) {
      if (p == entry || p[-1] != 'l') fixed += '%';
      fixed += *p;
    }
    EXPECT_EQ(1, conversions_match(id, fixed.c_str())) << message_names[i].name << " " << fixed;
  }
  // Number 12 is expected to have no MSGFMT case, and such numbers give null.
  EXPECT_EQ(nullptr, message_conversions(static_cast<MessageId>(12)));
  // -1 and MESSAGE_SLOTS both fall outside valid_number, so they read as "undefined".
  EXPECT_STREQ("undefined", msg(static_cast<MessageId>(-1)));
  EXPECT_STREQ("undefined", msg(static_cast<MessageId>(MESSAGE_SLOTS)));
}

// Matching compares argument classes, not letters. %u, %x and %c are all class i like %d, while
// %lu is class l, so "%u" fails where a long is passed. "%%" is a literal and consumes nothing.
TEST(MessageConversions, MatchesByArgumentType) {
  struct Case {
    MessageId id;
    const char* text;
    int expected;
  };
  const std::vector<Case> cases = {
      {M_STATUS, "%s (%d KB) %s, %s marked (%d KB)", 1},
      {M_STATUS, "%s (%u KB) %s, %s marked (%x KB)", 1},  // the sizes take any int
      {M_STATUS, "%d files %s", 0},
      {M_STATUS, "%d (%d KB) %s, %d marked (%d KB)", 0},  // the counts come as words
      {M_RESP_TRANSFER_DONE, "%lu B/s", 1},
      {M_RESP_TRANSFER_DONE, "%u B/s", 0},  // an int where a long is passed
      {M_DOWNLOADING1, "%s %d%% %.1f", 1},
      {M_DOWNLOADING1, "%s %d%% %d", 0},
      {M_CANT_ACCESS_DRIVE, "drive %c:", 1},
      {M_OK, "OK", 1},
      {M_OK, "%s", 0},
      {M_REALLY_LOGOFF, "Log off %s?", 1},
      {M_REALLY_LOGOFF, "Log off %s %s?", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, conversions_match(c.id, c.text)) << c.text;
}

TEST(ShippedLanguageFile, LoadsWithEveryIdAndFitsTheScreen) {
  std::vector<const char*> saved;
  for (int i = 0; i < message_name_count; i++) saved.push_back(msg(message_names[i].id));

  std::string path = std::string(TARN_SOURCE_DIR) + "/nls/english.nls";
  std::FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(nullptr, file) << path;
  // Longer lines would be split into pieces and gain a space.
  char line[1024];
  int number = 0;
  // fgets keeps the newline, so the check counts it as well.
  while (std::fgets(line, sizeof line, file) != nullptr) {
    number++;
    EXPECT_LT(std::string(line).size(), 255u) << "line " << number;
  }
  // The same FILE is read again from the start by the loader's own reading.
  std::rewind(file);
  std::string text = read_language_text(file);
  std::fclose(file);

  reset_messages();
  LanguageError error;
  ASSERT_EQ(0, parse_language(text, error)) << error.message << error.text;
  EXPECT_EQ(nullptr, first_missing_message());
  for (int i = 0; i < message_name_count; i++)
    EXPECT_EQ(1, conversions_match(message_names[i].id, msg(message_names[i].id)))
        << message_names[i].name;

  // Widths on an 80-column screen: month columns, button rows, help window.
  for (int m = M_JAN; m <= M_DEC; m++) EXPECT_EQ(3u, std::string(msg(MessageId(m))).size());
  EXPECT_LE(std::string(msg(M_YES)).size() + std::string(msg(M_NO)).size(), 62u);
  EXPECT_LE(std::string(msg(M_OK)).size(), 63u);
  for (int i = 0; i < message_name_count; i++) {
    std::string name = message_names[i].name;
    if (name.rfind("M_HLP_", 0) != 0) continue;
    std::string page = msg(message_names[i].id);
    size_t start = 0;
    for (;;) {
      size_t end = page.find('\n', start);
      // A help line is measured from the start of the line to the next newline, or to the end of
      // the page for the last line.
      EXPECT_LE((end == std::string::npos ? page.size() : end) - start, 73u) << name;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  // The transfer screen: labels at column 13 end before the right column (46),
  // those at 46 before the times at column 69, the rate label fits the row.
  auto width = [](MessageId id) { return std::string(msg(id)).size(); };
  for (MessageId id : {M_TRANSFER_IMAGE01, M_TRANSFER_IMAGE02, M_TRANSFER_IMAGE03,
                       M_TRANSFER_IMAGE06, M_TRANSFER_IMAGE07, M_TRANSFER_IMAGE08})
    EXPECT_LE(13 + width(id), 45u) << id;
  for (MessageId id : {M_TRANSFER_IMAGE09, M_TRANSFER_IMAGE10, M_TRANSFER_IMAGE11})
    EXPECT_LE(46 + width(id), 68u) << id;
  // The rate label starts at column 46, then one space, then the longer of the two mode words, and
  // all of it must end by column 79.
  EXPECT_LE(46 + width(M_TRANSFER_IMAGE04) + 1 + std::max(width(M_BINARY), width(M_ASCII)), 79u);
  // Label 12, two spaces, a twelve-character field and label 13 must share one row.
  EXPECT_LE(width(M_TRANSFER_IMAGE12) + 2 + 12 + width(M_TRANSFER_IMAGE13), 79u);
  for (MessageId id : {M_TRANSFER_IMAGE05, M_TRANSFER_IMAGE14}) EXPECT_LE(1 + width(id), 79u);

  reset_messages();
  for (int i = 0; i < message_name_count; i++)
    if (saved[i] != std::string("undefined")) set_message(message_names[i].id, saved[i]);
}

// These slots are set without saving the old texts, and reset_messages at the end clears the whole
// table, not just these two.
TEST(CountTexts, SingularOnlyForExactlyOne) {
  set_message(M_N_FILES1, "%d file");
  set_message(M_N_FILES, "%d files");
  struct Case {
    long n;
    const char* text;
  };
  const std::vector<Case> cases = {{0, "0 files"}, {1, "1 file"}, {2, "2 files"}, {11, "11 files"},
                                   {-1, "-1 files"}, {21, "21 files"}};
  for (const Case& c : cases) {
    EXPECT_EQ(count_text(M_N_FILES, M_N_FILES1, static_cast<int>(c.n)), c.text) << c.n;
    EXPECT_STREQ(msg_count(M_N_FILES, M_N_FILES1, c.n), c.n == 1 ? "%d file" : "%d files") << c.n;
  }
  // A count far past int still reads as many, never as one.
  EXPECT_STREQ(msg_count(M_N_FILES, M_N_FILES1, 1L + (1L << 32)), "%d files");
  reset_messages();
}
