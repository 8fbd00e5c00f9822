/*
 * Runs each path, quoted by shell_quote, through a real shell with printf and checks that it comes
 * back byte for byte as one word followed by one bar, including blanks, quotes, shell
 * metacharacters and the empty string.
 */
#include "core/edit_inifile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(EditInifile, PathsReachTheShellAsOneWord) {
  const char* paths[] = {
      "/home/u/.tarn/tarn.ini",
      "/home/with space/.tarn/tarn.ini",
      "/home/o'brien/.tarn/tarn.ini",
      "/home/''/x",
      "/home/$(touch pwned);`id`|&\"x\"\\n*/tarn.ini",
      "",
  };
  for (const char* path : paths) {
    std::string command = "printf '%s|' " + shell_quote(path);
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out, std::string(path) + "|") << path;
  }
  // An inner quote ends the quoted run, is added escaped, and then a new quoted run starts.
  EXPECT_EQ(shell_quote("a'b"), "'a'\\''b'");
}
