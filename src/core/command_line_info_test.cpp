/*
 * Tests the info options with HOME pointed at a scratch directory, so the language lookup finds
 * only files a test writes there. SetUp saves every message text and the old HOME, and TearDown
 * puts them back, because reading a language file changes the texts for the whole process.
 */
#include "core/command_line_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "config/language.h"
#include "config/message_table.h"
#include "core/app.h"
#include "util/scratch_dir_test_util.h"

namespace {

class InfoOptionTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    for (int i = 0; i < message_name_count; i++) saved_.push_back(msg(message_names[i].id));
    const char* home = std::getenv("HOME");
    home_ = home ? home : "";
    setenv("HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", home_.c_str(), 1);
    for (int i = 0; i < message_name_count; i++) set_message(message_names[i].id, saved_[i]);
    ScratchDirTest::TearDown();
  }
  std::vector<const char*> saved_;
  std::string home_;
};

TEST_F(InfoOptionTest, VersionAndOtherOptions) {
  const std::string version = std::string("tarn ") + TARN_VERSION_NUMBER + "\nReleased under the MIT licence.\n";
  EXPECT_EQ(version, info_option_text("-V"));
  EXPECT_EQ(version, info_option_text("--version"));
  // Only the exact spellings: the rest stay usage errors or addresses.
  for (const char* other : {"-v", "-help", "--helpme", "--", "-", "-test", "-f", "host", ""})
    EXPECT_EQ("", info_option_text(other)) << other;
  // Nothing was created in the home directory.
  struct stat st{};
  // Asking for the version must not create the settings directory, so stat has to fail on .tarn.
  EXPECT_NE(0, stat((dir_ + "/.tarn").c_str(), &st));
}

TEST_F(InfoOptionTest, HelpComesFromTheLanguageFileWhenItCanBeRead) {
  // The expected texts hold only when no system directory is found, since one could supply its own
  // language file.
  if (choose_system_dir("") != "") GTEST_SKIP() << "a system directory of Tarn is installed";
  EXPECT_EQ(BUILT_IN_USAGE, info_option_text("--help"));
  mkdir((dir_ + "/.tarn").c_str(), 0700);
  // A file that does not parse as a whole still gives the texts before the fault.
  std::ofstream(dir_ + "/.tarn/english.nls") << "{M_TARN_USAGE \"Gebrauch:\" \"\"}\n{M_OK stray\n";
  EXPECT_EQ("Gebrauch:\n", info_option_text("-h"));
  std::ofstream(dir_ + "/.tarn/english.nls") << "{M_OK \"OK\"}\n";
  // A file that can be read but lacks M_TARN_USAGE falls back to the built-in text.
  EXPECT_EQ(BUILT_IN_USAGE, info_option_text("--help"));
}

TEST_F(InfoOptionTest, BuiltInUsageIsTheShippedOne) {
  LanguageError error;
  ASSERT_EQ(0, read_language_file(std::string(TARN_SOURCE_DIR) + "/nls/english.nls", error))
      << error.message;
  // The built-in texts must match the shipped English file exactly, so the output reads the same
  // with or without a language file.
  EXPECT_STREQ(BUILT_IN_USAGE, msg(M_TARN_USAGE));
  EXPECT_STREQ(BUILT_IN_LICENCE, msg(M_TARN_LICENCE));
}

}  // namespace
