/*
 * Drives reget_check through the shared site session and checks its result, the file's bytes and
 * the returned descriptor's offset. Unattended tests cover the size-and-time table, ASCII mode's
 * overwrite in place of resume, the mode of a created file and the refusal of a directory or FIFO.
 * Attended tests answer the drawn question with scripted keys, try renames that would replace a
 * file, and expect no question for an empty or missing file. Each fixture sets site fields and
 * restores them afterwards.
 */
#include "transfer/reget_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/screen_observer.h"
#include "term/key_codes.h"
#include "transfer/file_transfer.h"
#include "ui/test_ui.h"
#include "util/scratch_dir_test_util.h"

namespace {

// Local times are this or 60 seconds either side, choosing the table's time column.
constexpr std::time_t REMOTE_TIME = 1600000000;

std::string contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// utime comes after the write, which would otherwise set the modification time to now.
void make_file(const std::string& path, const std::string& contents, std::time_t mtime) {
  std::ofstream(path, std::ios::binary) << contents;
  const utimbuf times{mtime, mtime};
  utime(path.c_str(), &times);
}

// What reget_check left: its result, the file's contents and where the
// descriptor points (-1 when none was returned).
struct Outcome {
  FtpResult result;
  std::string contents;
  off_t position;
};

// The offset tells the outcomes apart: an overwritten file is truncated and left at 0, a resumed
// one at its end, 10 for the test file.
Outcome run_reget_check(const std::string& path, std::int64_t remote_size) {
  int fd = -1;
  const FtpResult result = reget_check(site, path.c_str(), &fd, remote_size, REMOTE_TIME);
  const off_t position = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : -1;
  if (fd >= 0) close(fd);
  return {result, exists(path) ? contents_of(path) : "<none>", position};
}

// site is shared with other tests, so unattended is set here and cleared in TearDown.
class RegetUnattended : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    site.unattended = 1;
    path_ = dir_ + "/f";
  }
  void TearDown() override {
    site.unattended = 0;
    ScratchDirTest::TearDown();
  }
  std::string path_;
};

}  // namespace

// Remote 20 against local 10 with a later local time picks RA_RESUME; with no ResumeSource the
// check passes, so the bytes stay and the offset is 10. Remote 5 with an equal time picks
// RA_OVERWRITE: emptied, offset 0.
TEST_F(RegetUnattended, DecidesBySizeAndTime) {
  const std::string local = "0123456789";  // 10 bytes
  struct Case {
    std::int64_t remote_size;
    std::time_t local_time;
    Outcome expected;
  };
  // A skip closes the descriptor and returns -1, leaving the file as it was.
  const Outcome skip{FTP_SKIPPED, local, -1}, overwrite{FTP_OK, "", 0}, resume{FTP_OK, local, 10};
  const Case cases[] = {
      {10, REMOTE_TIME + 60, skip},      {10, REMOTE_TIME, skip},      {10, REMOTE_TIME - 60, overwrite},
      {20, REMOTE_TIME + 60, resume},    {20, REMOTE_TIME, resume},    {20, REMOTE_TIME - 60, overwrite},
      {5, REMOTE_TIME + 60, skip},       {5, REMOTE_TIME, overwrite},  {5, REMOTE_TIME - 60, overwrite},
  };
  for (const Case& c : cases) {
    // Rewritten each case, since an overwrite empties it.
    make_file(path_, local, c.local_time);
    const Outcome got = run_reget_check(path_, c.remote_size);
    const std::string label = "remote " + std::to_string(c.remote_size) + " bytes, local time " +
                              std::to_string(c.local_time - REMOTE_TIME);
    EXPECT_EQ(got.result, c.expected.result) << label;
    EXPECT_EQ(got.contents, c.expected.contents) << label;
    EXPECT_EQ(got.position, c.expected.position) << label;
  }
}

// The local length of an ASCII file is no offset into the server's data.
TEST_F(RegetUnattended, AsciiModeOverwritesWhereBinaryWouldResume) {
  // Remote 20 with a later or equal local time is the table's resume; can_resume turns both into
  // overwrites.
  site.transfer_type = TYPE_ASCII;
  for (const std::time_t local_time : {REMOTE_TIME + 60, REMOTE_TIME}) {
    make_file(path_, "0123456789", local_time);
    const Outcome got = run_reget_check(path_, 20);
    EXPECT_EQ(got.result, FTP_OK) << local_time - REMOTE_TIME;
    EXPECT_EQ(got.contents, "") << local_time - REMOTE_TIME;
    EXPECT_EQ(got.position, 0) << local_time - REMOTE_TIME;
  }
  make_file(path_, "0123456789", REMOTE_TIME);
  EXPECT_EQ(run_reget_check(path_, 10).result, FTP_SKIPPED);  // the rest of the table stays
  site.transfer_type = TYPE_UNKNOWN;
}

TEST_F(RegetUnattended, MissingFileIsCreatedWithoutExecuteRights) {
  // Under umask 022 the expected 0644 means no execute bit for anyone; the umask is restored
  // before any check can stop the test.
  const mode_t saved = umask(022);
  const Outcome got = run_reget_check(path_, 100);
  umask(saved);
  EXPECT_EQ(got.result, FTP_OK);
  EXPECT_EQ(got.contents, "");
  struct stat st{};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(RegetUnattended, WhatCannotBeWrittenIsSkipped) {
  // Both names exist but neither is a regular file: FTP_REFUSED with fd -1, and the FIFO must not
  // block waiting for a reader.
  mkdir(path_.c_str(), 0755);  // a directory of that name
  const std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {path_, fifo}) {
    int fd = -1;
    EXPECT_EQ(reget_check(site, path.c_str(), &fd, 100, REMOTE_TIME), FTP_REFUSED) << path;  // and no hang
    EXPECT_EQ(fd, -1) << path;
  }
}

// 0 is Esc and aborts; 4 exceeds the three buttons shown without resume and aborts too.
TEST(RegetTables, AnswersMapToActions) {
  struct Case {
    bool remote_larger;
    int answer;
    RegetAction action;
  };
  const Case cases[] = {
      {true, 1, RA_RESUME},     {true, 2, RA_OVERWRITE}, {true, 3, RA_RENAME}, {true, 4, RA_SKIP},
      {true, 0, RA_ABORT},      {false, 1, RA_OVERWRITE}, {false, 2, RA_RENAME}, {false, 3, RA_SKIP},
      {false, 0, RA_ABORT},     {false, 4, RA_ABORT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer_action(c.remote_larger, c.answer), c.action) << c.remote_larger << c.answer;
}

// The questions, answered through the scripted keys of the dialog tests.
class RegetAttended : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A skipped UI setup leaves dir_ empty, which TearDown checks before removing anything.
    if (IsSkipped()) return;
    char pattern[] = "/tmp/tarn_reget_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
    path_ = dir_ + "/f";
    site.unattended = 0;
    site.observer = &screen_observer();
    // Marker texts keep the %s %llu %llu the questions are formatted with, so each shows which
    // text was chosen.
    set_message(M_REGET_RENAME_CANCEL, "LARGER %s %llu %llu");
    set_message(M_OVERWRITE_RENAME_CANCEL, "SAME %s %llu %llu");
    set_message(M_OVERWRITE_RENAME_CANCEL4, "SMALLER %s %llu %llu");
    set_message(M_OVERWRITE_RENAME_ASCII, "ASCII %s %llu %llu");
    set_message(M_REGET_RENAME_CANCEL5, "Resume\nOverwrite\nRename\nSkip");
    set_message(M_OVERWRITE_RENAME_CANCEL3, "Overwrite\nRename\nSkip");
    set_message(M_RENAME_LOCAL_FILE, "New name");
    set_message(M_CANNOT_RENAME, "Cannot rename %s to %s");
    // Before each scripted key every screen row is scanned and each marker found is appended to
    // seen_; a question still on screen for several keys is logged again, so tests compare only a
    // prefix.
    before_key = [this] {
      for (int row = 0; row < screen_rows; ++row) {
        const std::string text = row_text(row, 0, screen_cols);
        for (const char* word : {"LARGER", "SAME", "SMALLER", "ASCII", "Cannot rename"})
          if (text.find(word) != std::string::npos) seen_ += std::string(word) + ";";
      }
    };
  }
  void TearDown() override {
    // site outlives the fixture, so its silent observer is put back.
    site.observer = &silent_observer;
    if (!dir_.empty()) {
      EXPECT_EQ(0, std::system(("rm -rf '" + dir_ + "'").c_str()));
    }
    UiTest::TearDown();
  }

  // Keys to type a text into an entry field, then Enter.
  static std::vector<KeyCode> typed(const std::string& text) {
    std::vector<KeyCode> keys(text.begin(), text.end());
    keys.push_back(KC_ENTER);
    return keys;
  }

  std::string dir_, path_, seen_;
};

TEST_F(RegetAttended, AnswersAreCarriedOut) {
  const std::string local = "0123456789";
  // The first button is preselected; each KC_RIGHT moves one button on before Enter.
  const std::vector<KeyCode> enter = {KC_ENTER}, second = {KC_RIGHT, KC_ENTER},
                             third = {KC_RIGHT, KC_RIGHT, KC_ENTER},
                             fourth = {KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_ENTER}, esc = {KC_ESC};
  struct Case {
    const char* name;
    std::int64_t remote_size;
    std::vector<KeyCode> keys;
    const char* question;
    Outcome expected;
    bool renamed;
  };
  const Outcome overwrite{FTP_OK, "", 0}, skip{FTP_SKIPPED, local, -1};
  // Remote 20 over local 10 offers Resume first; at 10 or 5 the buttons are Overwrite, Rename,
  // Skip. A rename moves the file to aside and a fresh empty file takes its name, so the outcome
  // matches an overwrite.
  const std::vector<Case> cases = {
      {"resume", 20, enter, "LARGER;", {FTP_OK, local, 10}, false},
      {"overwrite offered with resume", 20, second, "LARGER;", overwrite, false},
      {"rename offered with resume", 20, third, "LARGER;", overwrite, true},
      {"skip offered with resume", 20, fourth, "LARGER;", skip, false},
      {"esc aborts", 20, esc, "LARGER;", {FTP_ABORTED, local, -1}, false},
      {"same size: overwrite", 10, enter, "SAME;", overwrite, false},
      {"same size: rename", 10, second, "SAME;", overwrite, true},
      {"remote smaller: skip", 5, third, "SMALLER;", skip, false},
      {"remote smaller: esc", 5, esc, "SMALLER;", {FTP_ABORTED, local, -1}, false},
  };
  const std::string aside = dir_ + "/old";
  for (const Case& c : cases) {
    make_file(path_, local, REMOTE_TIME);
    // rename_aside refuses an existing target, so the previous case's file goes first.
    unlink(aside.c_str());
    std::vector<KeyCode> keys = c.keys;
    if (c.renamed)
      for (KeyCode k : typed(aside)) keys.push_back(k);
    script(keys);
    seen_.clear();
    const Outcome got = run_reget_check(path_, c.remote_size);
    EXPECT_EQ(got.result, c.expected.result) << c.name;
    EXPECT_EQ(got.contents, c.expected.contents) << c.name;
    EXPECT_EQ(got.position, c.expected.position) << c.name;
    EXPECT_EQ(seen_.substr(0, std::string(c.question).size()), c.question) << c.name;
    EXPECT_EQ(exists(aside) ? contents_of(aside) : "", c.renamed ? local : "") << c.name;
    EXPECT_EQ(overrun, 0) << c.name;
  }
}

TEST_F(RegetAttended, AsciiModeAsksOverwriteOrSkipInsteadOfResume) {
  const std::string local = "0123456789";
  const std::vector<KeyCode> enter = {KC_ENTER}, third = {KC_RIGHT, KC_RIGHT, KC_ENTER}, esc = {KC_ESC};
  struct Case {
    std::vector<KeyCode> keys;
    Outcome expected;
  };
  const Case cases[] = {
      {enter, {FTP_OK, "", 0}}, {third, {FTP_SKIPPED, local, -1}}, {esc, {FTP_ABORTED, local, -1}}};
  // Remote 20 is larger, but ASCII mode asks the ASCII text with Overwrite, Rename, Skip, so Enter
  // overwrites and the third button skips.
  site.transfer_type = TYPE_ASCII;
  for (const Case& c : cases) {
    make_file(path_, local, REMOTE_TIME);
    script(c.keys);
    seen_.clear();
    const Outcome got = run_reget_check(path_, 20);
    EXPECT_EQ(got.result, c.expected.result);
    EXPECT_EQ(got.contents, c.expected.contents);
    EXPECT_EQ(got.position, c.expected.position);
    EXPECT_EQ(seen_.substr(0, 6), "ASCII;");
  }
  site.transfer_type = TYPE_UNKNOWN;
}

TEST_F(RegetAttended, RenameNeverReplacesAFile) {
  const std::string other = dir_ + "/other";
  struct Case {
    const char* name;
    std::string new_name;
  };
  // Its own path is refused before any rename is tried; an existing file is refused by
  // RENAME_NOREPLACE or, where that is not supported, by the lstat check.
  const Case cases[] = {{"the same name", path_}, {"an existing file", other}};
  for (const Case& c : cases) {
    make_file(path_, "mine", REMOTE_TIME);
    make_file(other, "theirs", REMOTE_TIME);
    std::vector<KeyCode> keys = {KC_RIGHT, KC_ENTER};  // rename
    for (KeyCode k : typed(c.new_name)) keys.push_back(k);
    keys.push_back(KC_ENTER);  // the error box
    keys.push_back(KC_ESC);    // asked again: give up
    script(keys);
    seen_.clear();
    // Remote size 4 equals the 4 bytes of "mine", so the same-size question puts Rename second;
    // giving up at the name prompt is a skip.
    EXPECT_EQ(run_reget_check(path_, 4).result, FTP_SKIPPED) << c.name;
    EXPECT_EQ(contents_of(path_), "mine") << c.name;
    EXPECT_EQ(contents_of(other), "theirs") << c.name;
    EXPECT_NE(seen_.find("Cannot rename"), std::string::npos) << c.name;
    EXPECT_EQ(overrun, 0) << c.name;
  }
}

TEST_F(RegetAttended, EmptyOrMissingFileAsksNothing) {
  // An empty file is written from the start and a missing one is created, both without a question.
  make_file(path_, "", REMOTE_TIME);
  EXPECT_EQ(run_reget_check(path_, 20).result, FTP_OK);
  EXPECT_EQ(run_reget_check(dir_ + "/new", 20).result, FTP_OK);
  EXPECT_EQ(next_key, 0u);
  EXPECT_EQ(seen_, "");
}
