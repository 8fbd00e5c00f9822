/*
 * Checks command_line_error against a table of argument lists. Each case names the message it
 * expects and the argument that message quotes, and the expected line is formatted from the
 * shipped English language file.
 */
#include "core/command_line_check.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "config/language.h"
#include "config/messages.h"

namespace {

struct Case {
  std::vector<std::string> args;
  MessageId why;        // M_OK: nothing wrong
  const char* named;    // the argument the line names
};

TEST(CommandLineCheck, NamesTheArgumentAtFaultAndWhy) {
  LanguageError error;
  // The texts of msg come from this file, so the expected and the produced lines are built from
  // the same formats.
  ASSERT_EQ(0, read_language_file(std::string(TARN_SOURCE_DIR) + "/nls/english.nls", error)) << error.message;
  const Case cases[] = {
      {{}, M_OK, ""},
      {{"-test"}, M_OK, ""},
      {{"ftp://127.0.0.1:2121/pub"}, M_OK, ""},
      {{"host", "user"}, M_OK, ""},
      {{"-F", "ftps://[::1]:990/pub/a.txt"}, M_OK, ""},
      {{"a", "b", "c"}, M_ARG_TOO_MANY, "c"},
      {{"-test", "x"}, M_ARG_TEST_ALONE, "x"},
      {{"--bogus"}, M_ARG_UNKNOWN_OPTION, "--bogus"},
      {{"-Fetch", "host/a"}, M_OK, ""},
      {{"-x", "host/a"}, M_ARG_UNKNOWN_OPTION, "-x"},
      {{"-f"}, M_ARG_NEEDS_ADDRESS, "-f"},
      {{"ftp://127.0.0.1:abc/"}, M_ARG_BAD_PORT, "ftp://127.0.0.1:abc/"},
      {{"host:0"}, M_ARG_BAD_PORT, "host:0"},
      {{"-F", "ftp://127.0.0.1:21x/pub/a"}, M_ARG_BAD_PORT, "ftp://127.0.0.1:21x/pub/a"},
      {{"ftp:///pub"}, M_ARG_NO_HOST, "ftp:///pub"},
      {{""}, M_ARG_NO_HOST, ""},
      {{"-F", "host"}, M_ARG_NO_FILE, "host"},
      {{"-f", "host/pub/"}, M_ARG_NO_FILE, "host/pub/"},
  };
  for (const Case& c : cases) {
    std::string expected;
    // M_OK stands for no error, so the expected text stays empty; any other message is filled with
    // the named argument in a 512-byte buffer, as command_line_error does.
    if (c.why != M_OK) {
      char text[512];
      std::snprintf(text, sizeof text, msg(c.why), c.named);
      expected = text;
    }
    EXPECT_EQ(expected, command_line_error(c.args)) << testing::PrintToString(c.args);
  }
}

}  // namespace
