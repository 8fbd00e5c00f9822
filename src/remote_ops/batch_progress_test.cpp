/*
 * Tests the batch bookkeeping through its public functions: file_outcome against the control log
 * and the entry's marks, marked_files against a panel directory, BatchTally and tally_end_line
 * against the messages set here, and wrap_words and end_screen against fixed widths and row
 * counts. Each test first sets the messages it reads with set_message, so the expected strings do
 * not depend on what the message table held before. Log output is read with cc_line from the count
 * taken just before the call, so lines already in the shared log never enter a comparison.
 */
#include "remote_ops/batch_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/message_table.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "ftp/remote_dir_test_util.h"
#include "ftp/session.h"
#include "panels/local_dir.h"

namespace {

// The log lines written since start.
std::string logged_since(int start) {
  // Joins each log line from index start up to cc_count, each ended by a newline, so a call that
  // logged nothing gives the empty string that the FTP_OK cases expect.
  std::string lines;
  for (int i = start; i < cc_count; i++) lines += std::string(cc_line(i)) + "\n";
  return lines;
}

}  // namespace

TEST(BatchOutcome, LogsUnmarksAndEndsByResult) {
  display_mode = DM_REMOTE;
  // Plain formats make each expected log line just the word and the name, for example "skipped
  // f.txt".
  set_message(M_RESP_TRANSFER_SKIPPED, "skipped %s");
  set_message(M_RESP_TRANSFER_CANCELLED, "stopped %s");
  set_message(M_RESP_TRANSFER_ERROR, "failed %s");
  struct Case {
    BatchKind kind;
    FtpResult result;
    bool marked_after, ends;
    const char* log;
  };
  // Only FTP_ABORTED ends the batch (return 1). The mark stays on every result except FTP_OK, and
  // except a skip in a TREE_BATCH. FTP_REFUSED, FTP_FAILED, FTP_LOST and FTP_CONNECT_FAILED all
  // log as failed.
  const Case cases[] = {
      {MARKED_BATCH, FTP_OK, false, false, ""},
      {TREE_BATCH, FTP_OK, false, false, ""},
      // A skipped file stays marked in one directory, not in a tree; a file
      // the server refused failed and stays marked in both.
      {MARKED_BATCH, FTP_SKIPPED, true, false, "skipped f.txt\n"},
      {TREE_BATCH, FTP_SKIPPED, false, false, "skipped f.txt\n"},
      {MARKED_BATCH, FTP_REFUSED, true, false, "failed f.txt\n"},
      {TREE_BATCH, FTP_REFUSED, true, false, "failed f.txt\n"},
      {MARKED_BATCH, FTP_ABORTED, true, true, "stopped f.txt\n"},
      {TREE_BATCH, FTP_ABORTED, true, true, "stopped f.txt\n"},
      {MARKED_BATCH, FTP_FAILED, true, false, "failed f.txt\n"},
      {TREE_BATCH, FTP_FAILED, true, false, "failed f.txt\n"},
      {MARKED_BATCH, FTP_LOST, true, false, "failed f.txt\n"},
      {TREE_BATCH, FTP_CONNECT_FAILED, true, false, "failed f.txt\n"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh marked regular file, so one case's unmarking cannot carry into the
    // next.
    FileEntry entry;
    entry.flags = FE_FILE | FE_MARKED;
    const int start = cc_count;
    EXPECT_EQ(file_outcome(c.kind, c.result, entry, "f.txt"), c.ends ? 1 : 0) << c.result;
    EXPECT_EQ((entry.flags & FE_MARKED) != 0, c.marked_after) << c.kind << " " << c.result;
    // file_outcome touches only the mark: FE_FILE is still set after every result.
    EXPECT_EQ(entry.flags & FE_FILE, FE_FILE);
    EXPECT_EQ(logged_since(start), c.log) << c.kind << " " << c.result;
  }
}

TEST(BatchOutcome, OnlyMarkedRegularFilesAreBatchFiles) {
  LocalDir dir;
  // Only the two rows with both FE_FILE and FE_MARKED count, 100 + 23 = 123 bytes. The unmarked
  // file of 1000, the marked directory, the marked link and the marked entry without FE_FILE are
  // all left out.
  const std::pair<int, std::int64_t> rows[] = {
      {FE_FILE | FE_MARKED, 100}, {FE_FILE, 1000},          {FE_DIR | FE_MARKED, 7},
      {FE_LINK | FE_MARKED, 9},   {FE_FILE | FE_MARKED, 23}, {FE_MARKED, 5},
  };
  for (auto [flags, size] : rows) dir.entries.push_back(entry_of(flags, size));
  dir.count = static_cast<int>(dir.entries.size());
  MarkedFiles marked = marked_files(dir);
  EXPECT_EQ(marked.files, 2);
  EXPECT_EQ(marked.bytes, 123u);
  // A count beyond the entries held is not trusted.
  dir.count = 1;
  // With count 1, only the first row is walked, a marked file, so one file is counted.
  EXPECT_EQ(marked_files(dir).files, 1);
}

TEST(BatchTally, CountsEachKindAndSaysSoInWords) {
  // Each kind has a singular and a plural format; the singular is used only for a count of one, as
  // in "3 files done, 1 file failed".
  set_message(M_TALLY_DONE1, "%d file done");
  set_message(M_TALLY_DONE, "%d files done");
  set_message(M_TALLY_FAILED1, "%d file failed");
  set_message(M_TALLY_FAILED, "%d files failed");
  set_message(M_TALLY_SKIPPED1, "%d file skipped");
  set_message(M_TALLY_SKIPPED, "%d files skipped");
  set_message(M_TALLY_STOPPED1, "%d file stopped");
  set_message(M_TALLY_STOPPED, "%d files stopped");
  set_message(M_TALLY_UNTRIED1, "%d file not transferred");
  set_message(M_TALLY_UNTRIED, "%d files not transferred");
  set_message(M_TALLY_DIR_FAILED1, "%d directory not created");
  set_message(M_TALLY_DIR_FAILED, "%d directories not created");
  set_message(M_TRANSFER_COMPLETED, "Completed.");
  // The tally text goes into one of these frames: "Completed." with no tally, "Stopped" when a
  // file was stopped, "Not complete" otherwise.
  set_message(M_TRANSFER_INCOMPLETE, "Not complete: %s.");
  set_message(M_TRANSFER_STOPPED, "Stopped: %s.");
  struct Case {
    int files;
    std::vector<FtpResult> results;
    int dirs_failed;
    const char* line;
  };
  // Worked case: 4 files with FTP_OK and FTP_ABORTED give 1 done and 1 stopped, and untried is 4 −
  // 1 − 1 = 2. "0 files done" is always written; the other kinds appear only when nonzero.
  const Case cases[] = {
      {2, {FTP_OK, FTP_OK}, 0, "Completed."},
      {1, {FTP_OK}, 0, "Completed."},
      {5, {FTP_OK, FTP_OK, FTP_OK, FTP_REFUSED, FTP_SKIPPED}, 0,
       "Not complete: 3 files done, 1 file failed, 1 file skipped."},
      {1, {FTP_LOST}, 0, "Not complete: 0 files done, 1 file failed."},
      {2, {FTP_FAILED, FTP_CONNECT_FAILED}, 0, "Not complete: 0 files done, 2 files failed."},
      // A stop leaves the rest untried.
      {4, {FTP_OK, FTP_ABORTED}, 0, "Stopped: 1 file done, 1 file stopped, 2 files not transferred."},
      {1, {FTP_ABORTED}, 0, "Stopped: 0 files done, 1 file stopped."},
      {3, {FTP_SKIPPED, FTP_SKIPPED, FTP_SKIPPED}, 0, "Not complete: 0 files done, 3 files skipped."},
      // Every file done, but a directory of the tree was not made.
      {1, {FTP_OK}, 1, "Not complete: 1 file done, 1 directory not created."},
      {0, {}, 2, "Not complete: 0 files done, 2 directories not created."},
  };
  for (const Case& c : cases) {
    BatchTally tally;
    tally.files = c.files;
    for (FtpResult result : c.results) tally.count(result);
    // A failed directory alone keeps a batch from being complete, even when every file was done.
    tally.dirs_failed = c.dirs_failed;
    EXPECT_EQ(tally_end_line(tally), c.line) << c.line;
    EXPECT_EQ(tally.complete(), std::string(c.line) == "Completed.") << c.line;
  }
}

TEST(BatchTally, FilesThatCouldNotBeTriedAreCounted) {
  // With 4 files, one skipped and two failed along with their directory leave 4 − 1 − 2 = 1
  // untried. fail_untried adds that one to failed, giving 3, and leaves none untried.
  Batch batch(100, 4);
  batch.skip(1);
  batch.fail_dir(2);
  EXPECT_EQ(batch.tally().untried(), 1);
  batch.fail_untried();
  const BatchTally& tally = batch.tally();
  EXPECT_EQ(tally.failed, 3);
  EXPECT_EQ(tally.skipped, 1);
  EXPECT_EQ(tally.dirs_failed, 1);
  EXPECT_EQ(tally.untried(), 0);
  EXPECT_FALSE(tally.complete());
}

TEST(EndScreen, WrapsTheEndLineAtSpacesKeepingItsIndent) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  // " Done. Press any key." is 21 columns, so it fits whole at 21. At 12 it breaks after "Press",
  // and the second line starts with the blank again. For a word wider than the line, the part past
  // the width is dropped, not carried over. An empty text gives one empty line.
  const Case cases[] = {
      {" Done. Press any key.", 40, {" Done. Press any key."}},
      {" Done. Press any key.", 12, {" Done. Press", " any key."}},
      {" Done. Press any key.", 21, {" Done. Press any key."}},
      {"one two", 4, {"one", "two"}},
      // A word wider than the line is cut to it.
      {"abcdefgh ij", 5, {"abcde", "ij"}},
      {"", 10, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << c.text << " " << c.width;
}

TEST(EndScreen, NotesFitAboveTheEndLineAndTheRestAreCounted) {
  set_message(M_END_NOTE, "%s: %s");
  set_message(M_AND_MORE, "and %d more");
  const std::vector<FileNote> three = {{"a", "one"}, {"b", "two"}, {"c", "three"}};
  struct Case {
    std::vector<FileNote> notes;
    int rows, width;
    std::vector<std::string> shown, end;
  };
  const std::string line = " Done. Press any key.";
  // At width 30 the end line takes one row, so three notes need 4 rows. At 3 rows, two rows are
  // left for notes, and the last becomes "and 2 more". At 1 row only the end line shows. At width
  // 12 the end line needs two rows, and with one row only its last part, the key hint, is kept.
  const Case cases[] = {
      {three, 10, 30, {"a: one", "b: two", "c: three"}, {line}},
      {three, 4, 30, {"a: one", "b: two", "c: three"}, {line}},
      {three, 3, 30, {"a: one", "and 2 more"}, {line}},
      {three, 2, 30, {"and 3 more"}, {line}},
      {three, 1, 30, {}, {line}},
      {{}, 5, 30, {}, {line}},
      // Cut to the width; the end line takes two rows and the hint stays whole.
      {{{"long_name.bin", "refused"}}, 4, 12, {"long_name.bi"}, {" Done. Press", " any key."}},
      {three, 1, 12, {}, {" any key."}},
  };
  for (const Case& c : cases) {
    const EndScreen screen = end_screen(c.notes, line, c.rows, c.width);
    std::vector<std::string> notes;
    // Trailing blanks are stripped before comparing, because each note row is padded to exactly
    // the width, as the check below confirms.
    for (const std::string& s : screen.notes) notes.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
    EXPECT_EQ(notes, c.shown) << c.rows << "x" << c.width;
    EXPECT_EQ(screen.end, c.end) << c.rows << "x" << c.width;
    for (const std::string& s : screen.notes) EXPECT_EQ(static_cast<int>(s.size()), c.width);
  }
}
