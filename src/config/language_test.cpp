/*
 * Tests the language-file path from start to end. It checks find_unquoted and read_language_text
 * (fed through an in-memory FILE), then parse_language group by group against the message table,
 * the cut error text and the exit message, and load_language across temporary user and system
 * directories. The message table is process-wide state shared with other tests, so the fixture
 * saves every named slot before each test and puts them back afterwards. Failures that end the
 * process run under EXPECT_EXIT, so they leave the parent's table alone.
 */
#include "config/language.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/message_table.h"
#include "config/messages.h"

namespace {

// Keeps the message table as other tests found it.
class LanguageTest : public ::testing::Test {
 protected:
  // Texts are recorded in message_names order, so saved_[i] lines up with message_names[i] in
  // TearDown. The slots are then cleared so that parsing does not report "duplicated variable" for
  // ids an earlier test loaded.
  void SetUp() override {
    for (int i = 0; i < message_name_count; i++) saved_.push_back(msg(message_names[i].id));
    reset_messages();
  }
  // Clears first, then restores only the slots that held a real text. The restored pointers are
  // the texts the table held before, which set_message requires to stay alive for the whole run.
  void TearDown() override {
    reset_messages();
    for (int i = 0; i < message_name_count; i++)
      if (saved_[i] != std::string("undefined")) set_message(message_names[i].id, saved_[i]);
  }

 private:
  // Pointers as msg returned them, not copies of the texts.
  std::vector<const char*> saved_;
};

// Runs the loader's own reading (pieces, "#" lines, trailing blanks) over a string, without
// touching the disk. contents must outlive the FILE, and it does because the FILE is closed before
// returning. fmemopen takes a non-const buffer even in "r" mode.
std::string read_from(const std::string& contents) {
  std::FILE* file = fmemopen(const_cast<char*>(contents.data()), contents.size(), "r");
  std::string text = read_language_text(file);
  std::fclose(file);
  return text;
}

// The result of mkdir is ignored, so a directory left by an earlier run is reused. The path is
// returned so that calls can be nested.
std::string make_dir(const std::string& path) {
  mkdir(path.c_str(), 0700);
  return path;
}

void write_file(const std::string& path, const std::string& contents) {
  std::ofstream(path) << contents;
}

// TARN_SOURCE_DIR comes from the build and points at the source tree that holds nls/english.nls.
std::string shipped_dir() { return TARN_SOURCE_DIR; }

}  // namespace

// Trace of "a\"}\"}": the quote at 1 opens a quoted part, the } at 2 is inside it, the quote at 3
// closes it, and the } at 4 is the answer.
TEST(LanguageFindUnquoted, Cases) {
  struct Case {
    const char* text;
    char c;
    int expected;
  };
  const std::vector<Case> cases = {
      {"abc}", '}', 3},
      {"}abc", '}', 0},             // the first character is taken as it is
      {"a\"}\"}", '}', 4},          // inside quotes it does not count
      {"a\\}b}", '}', 4},           // nor after a backslash
      {"\"a\\\"}\"}", '}', 6},      // an escaped quote does not end the quoted part
      {"abc", '}', -1},
      {"", '}', -1},
      {"x \"{\" {", '{', 6},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, find_unquoted(c.text, c.c)) << c.text;
}

TEST(LanguageReadText, PiecesCommentsAndTrailingBlanks) {
  // The "# comment" line is dropped. The "#" inside the quoted text survives because only whole
  // lines are skipped. Trailing blanks and the CR go before the single space. The empty line and
  // the blank line add nothing at all.
  EXPECT_EQ("{M_OK \"a # b\" } ", read_from("# comment\n{M_OK \"a # b\"   \r\n\n   \n}\n"));
  // A line longer than 255 characters arrives as two pieces.
  std::string line = "{M_OK \"" + std::string(300, 'x') + "\"}";
  // The line is 309 characters long, so it arrives as pieces of 255 and 54, and each piece gets
  // its own space.
  EXPECT_EQ(line.substr(0, 255) + " " + line.substr(255) + " ", read_from(line + "\n"));
}

// Several quoted strings in one group are joined by newlines, so "a" "" "b" gives "a\n\nb".
// Escaped quotes keep their backslashes. Texts with % must match the conversions listed for their
// id. In the last case the split falls after 7 characters of prefix plus 248 x's, and the inserted
// space stays in the text.
TEST_F(LanguageTest, ParsesGroups) {
  struct Case {
    std::string contents;
    MessageId id;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"{M_OK \"OK\"}", M_OK, "OK"},
      {"{\nM_OK \"OK\"\n}\n", M_OK, "OK"},
      {"{M_OK   \"a\"   \"\"  \"b\"  }", M_OK, "a\n\nb"},
      {"{M_OK \"a}b\"}", M_OK, "a}b"},
      {"{M_OK \"say \\\"hi\\\"\"}", M_OK, "say \\\"hi\\\""},
      {"{M_OK\n# \"not\" {\n\"yes\"}", M_OK, "yes"},
      {"{M_YES \"y\"} {M_OK \"a # b\"}", M_OK, "a # b"},
      {"{M_OK \"a\"}\r\n{M_NO \"n\"}\r\n", M_NO, "n"},
      {"{M_OK \"a\"\n\"b\"}", M_OK, "a\nb"},
      {"{M_CANT_LOGIN \"Cannot log in to %s.\"}", M_CANT_LOGIN, "Cannot log in to %s."},
      {"{M_CCLINES \"%5d lines, 100%%\"}", M_CCLINES, "%5d lines, 100%%"},
      {"{M_DOWNLOADING1 \"%s %3d%% %.0f\"}", M_DOWNLOADING1, "%s %3d%% %.0f"},
      {"{M_OK \"" + std::string(300, 'x') + "\"}", M_OK,
       std::string(248, 'x') + " " + std::string(52, 'x')},
  };
  for (const Case& c : cases) {
    // Each case starts empty, because a second definition of the same id fails as "duplicated
    // variable".
    reset_messages();
    LanguageError error;
    ASSERT_EQ(0, parse_language(read_from(c.contents), error)) << c.contents << ": "
                                                                << error.message << error.text;
    EXPECT_EQ(c.expected, msg(c.id)) << c.contents;
  }
}

// error.text is the rest of the text from the failing point, including the space that reading
// appends. Errors about a name carry only the name.
TEST_F(LanguageTest, ReportsParseErrors) {
  struct Case {
    std::string contents;
    std::string message;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"x {M_OK \"a\"}", "stray text outside group:", "x {M_OK \"a\"} "},
      {"{M_OK \"a\"", "no matching } for :", "{M_OK \"a\" "},
      {"{M_OK {\"a\"}", "stray { in :", "{M_OK {\"a\"} "},
      {"{ }", "empty group: ", " } "},
      {"{M_OK}", "no delimiting space after variable name: ", "M_OK"},
      {"{M_OK\"a\"}", "value does not start with double quote: ", "a\"} "},
      {"{M_OK a}", "value does not start with double quote: ", "a} "},
      {"{M_OK\" \"x}", "ending quote is missing: ", "x} "},
      {"{M_OK }", "no value has been specified for ", "M_OK"},
      {"{M_NOPE \"a\"}", "bogus variable: ", "M_NOPE"},
      {"{m_ok \"a\"}", "bogus variable: ", "m_ok"},
      {"{M_OK \"a\"} {M_OK \"b\"}", "duplicated variable: ", "M_OK"},
      {"{M_CANT_LOGIN \"Cannot log in.\"}",
       "wrong placeholders for M_CANT_LOGIN (expected \"s\"): ", "Cannot log in."},
      {"{M_CANT_LOGIN \"%d\"}", "wrong placeholders for M_CANT_LOGIN (expected \"s\"): ", "%d"},
      {"{M_OK \"100%\"}", "wrong placeholders for M_OK (expected \"\"): ", "100%"},
      {"{M_OK \"%n\"}", "wrong placeholders for M_OK (expected \"\"): ", "%n"},
  };
  for (const Case& c : cases) {
    reset_messages();
    LanguageError error;
    EXPECT_EQ(1, parse_language(read_from(c.contents), error)) << c.contents;
    EXPECT_EQ(c.message, error.message) << c.contents;
    EXPECT_EQ(c.text, error.text) << c.contents;
  }
}

// first_missing_message walks the ids in message_names order, so after the reset M_JAN comes
// first. The second parse does not reset, which is allowed here because it defines a different id.
TEST_F(LanguageTest, MissingIdsAndDrawingCharacters) {
  EXPECT_STREQ("M_JAN", first_missing_message());
  LanguageError error;
  ASSERT_EQ(0, parse_language("{M_JAN \"Jan\"} {M_HBAR \"=\"} ", error));
  EXPECT_STREQ("M_FEB", first_missing_message());
  // A text equal to "undefined" still counts as undefined.
  ASSERT_EQ(0, parse_language("{M_FEB \"undefined\"} ", error));
  EXPECT_STREQ("M_FEB", first_missing_message());

  // set_drawing_messages overwrites slots even when the file filled them: M_HBAR was set to "="
  // above and now reads "-".
  set_drawing_messages();
  const std::vector<std::pair<MessageId, const char*>> drawing = {
      {M_HBAR, "-"}, {M_VBAR, "|"}, {M_FILLED, "X"}, {M_SEMIFILLED, "."},
      {M_LU, "/"},   {M_RU, "\\"},  {M_LD, "\\"},    {M_RD, "/"},
      {M_LT, ">"},   {M_RT, "<"},   {M_PLACEHOLDER, " "}};
  for (const auto& [id, text] : drawing) EXPECT_STREQ(text, msg(id));
}

TEST(LanguageErrorText, CutAfter99Characters) {
  // 150 characters become 99 plus "...", 102 in all. Exactly 100 stays untouched, as the next line
  // shows.
  EXPECT_EQ(std::string(99, 'a') + "...", cut_error_text(std::string(150, 'a')));
  EXPECT_EQ(std::string(100, 'a'), cut_error_text(std::string(100, 'a')));
  // The regex is matched against the child's stderr. b{99} followed by escaped dots checks both
  // the cut and the line ending.
  EXPECT_EXIT(language_error("bogus variable: ", std::string(150, 'b').c_str()),
              ::testing::ExitedWithCode(1),
              "error parsing language file: bogus variable: b{99}\\.\\.\\.\n$");
}

TEST_F(LanguageTest, LoadFailuresEndTheProcess) {
  // A per-process directory under TempDir keeps parallel runs from sharing files.
  std::string base = make_dir(::testing::TempDir() + "tarn-lang-" + std::to_string(getpid()));
  std::string user = make_dir(base + "/user");
  std::string system = make_dir(base + "/system");
  // Without TARN_LANG, language_name falls back to "english".
  unsetenv("TARN_LANG");
  // No file exists anywhere, so the message names the last of the four places looked at,
  // system/nls/english.nls.
  EXPECT_EXIT(load_language(system.c_str(), user.c_str()), ::testing::ExitedWithCode(1),
              "\nFailed to load \"" + system + "/nls/english.nls\"\nfor 'english' language.\n$");

  // The M_JAN group parses, but the M_OK group has no space after its name. The error therefore
  // follows the "loading" line, which ends in ten dots.
  write_file(system + "/english.nls", "{M_JAN \"Jan\"}\n{M_OK}\n");
  EXPECT_EXIT(load_language(system.c_str(), user.c_str()), ::testing::ExitedWithCode(1),
              "loading " + system + "/english.nls\\.{10}\n"
              "error parsing language file: no delimiting space after variable name: M_OK\n$");

  // A file that parses but lacks later ids fails on the first id still undefined.
  write_file(system + "/english.nls", "{M_JAN \"Jan\"}\n");
  EXPECT_EXIT(load_language(system.c_str(), user.c_str()), ::testing::ExitedWithCode(1),
              "\nM_FEB is missing\n$");
  std::remove((system + "/english.nls").c_str());
  rmdir(system.c_str());
  rmdir(user.c_str());
  rmdir(base.c_str());
}

// The user directory's nls copy comes before the system directory in the search order, so the
// captured "loading" line must name it. TARN_LANG carries trailing blanks that language_name
// strips. This load changes the parent's table, and the fixture's TearDown restores it.
TEST_F(LanguageTest, LoadsTheNamedLanguageFromTheFirstReadablePlace) {
  std::string base = make_dir(::testing::TempDir() + "tarn-lang2-" + std::to_string(getpid()));
  std::string user = make_dir(base + "/user");
  make_dir(user + "/nls");
  std::ifstream shipped(shipped_dir() + "/nls/english.nls");
  std::stringstream contents;
  contents << shipped.rdbuf();
  // The copy in the user directory wins over the system directory's.
  write_file(user + "/nls/english.nls", contents.str());

  setenv("TARN_LANG", "english  ", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(0, load_language(shipped_dir().c_str(), user.c_str()));
  std::string err = ::testing::internal::GetCapturedStderr();
  unsetenv("TARN_LANG");
  EXPECT_EQ("\nloading " + user + "/nls/english.nls..........\n", err);
  EXPECT_EQ(nullptr, first_missing_message());
  EXPECT_STREQ("\\", msg(M_RU));  // fixed, whatever the file says

  std::remove((user + "/nls/english.nls").c_str());
  rmdir((user + "/nls").c_str());
  rmdir(user.c_str());
  rmdir(base.c_str());
}
