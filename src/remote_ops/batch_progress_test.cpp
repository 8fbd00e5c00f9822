#include "remote_ops/batch_progress.h"

#include <gtest/gtest.h>

#include <string>

#include "config/message_table.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "ftp/remote_dir_test_util.h"
#include "ftp/site.h"
#include "panels/local_dir.h"

namespace {

// The log lines written since start.
std::string logged_since(int start) {
  std::string lines;
  for (int i = start; i < cc_count; i++) lines += std::string(cc_line(i)) + "\n";
  return lines;
}

}  // namespace

TEST(BatchOutcome, LogsUnmarksAndEndsByResult) {
  display_mode = DM_REMOTE;
  set_message(M_RESP_TRANSFER_SKIPPED, "skipped %s");
  set_message(M_RESP_TRANSFER_CANCELLED, "stopped %s");
  set_message(M_RESP_TRANSFER_ERROR, "failed %s");
  struct Case {
    BatchKind kind;
    int result;
    bool marked_after, ends;
    const char* log;
  };
  const Case cases[] = {
      {MARKED_BATCH, FTP_OK, false, false, ""},
      {TREE_BATCH, FTP_OK, false, false, ""},
      // A skipped file stays marked in one directory, not in a tree.
      {MARKED_BATCH, FTP_REFUSED, true, false, "skipped f.txt\n"},
      {TREE_BATCH, FTP_REFUSED, false, false, "skipped f.txt\n"},
      {MARKED_BATCH, FTP_ABORTED, true, true, "stopped f.txt\n"},
      {TREE_BATCH, FTP_ABORTED, true, true, "stopped f.txt\n"},
      {MARKED_BATCH, FTP_FAILED, true, false, "failed f.txt\n"},
      {TREE_BATCH, FTP_FAILED, true, false, "failed f.txt\n"},
      {MARKED_BATCH, FTP_LOST, true, false, "failed f.txt\n"},
      {TREE_BATCH, FTP_CONNECT_FAILED, true, false, "failed f.txt\n"},
  };
  for (const Case& c : cases) {
    FileEntry entry;
    entry.flags = FE_FILE | FE_MARKED;
    const int start = cc_count;
    EXPECT_EQ(file_outcome(c.kind, c.result, entry, "f.txt"), c.ends ? 1 : 0) << c.result;
    EXPECT_EQ((entry.flags & FE_MARKED) != 0, c.marked_after) << c.kind << " " << c.result;
    EXPECT_EQ(entry.flags & FE_FILE, FE_FILE);
    EXPECT_EQ(logged_since(start), c.log) << c.kind << " " << c.result;
  }
}

TEST(BatchOutcome, OnlyMarkedRegularFilesAreBatchFiles) {
  LocalDir dir;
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
  EXPECT_EQ(marked_files(dir).files, 1);
}
