/*
 * Tests for reading the bookmark file, turning a store back into file text, and replacing the file
 * on disk. The fixture feeds text to read_bookmark_file through an in-memory stream. It also
 * offers helpers that read a file whole, write one, report its permission bits and count the
 * scratch directory's entries. Each test holds the default port at 21 through port_, so a site
 * written with or without a port reads the same on every machine. The replace_file tests check
 * contents, mode 0600, links left in place, and an old file kept intact after a failed write.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bookmarks/bookmark_store.h"
#include "bookmarks/default_port_test_util.h"
#include "util/scratch_dir_test_util.h"

namespace {
class BookmarkFileTest : public ScratchDirTest {
 protected:

  // Wraps text in a read-only memory stream so the reader gets a FILE* just as for a disk file;
  // bad collects the rejected lines. If fmemopen fails, the test is marked failed and an empty
  // store is returned.
  BookmarkStore read(const std::string& text, std::vector<std::string>& bad) {
    // fmemopen takes a non-const buffer, but in "r" mode it only reads from it.
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    BookmarkStore store;
    if (file == nullptr) {
      ADD_FAILURE() << "fmemopen";
      return store;
    }
    read_bookmark_file(file, store, bad);
    std::fclose(file);
    return store;
  }

  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static int mode(const std::string& path) {
    struct stat info {};
    // Keeps only the permission bits, including setuid, setgid and sticky, so the result compares
    // directly with 0600; gives -1 when stat fails, for example on a missing file.
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
  }
  // Entries of the scratch directory: a failed or finished save leaves no
  // new file behind.
  int file_count() {
    auto all = std::filesystem::directory_iterator(dir_);
    // Counts every entry, hidden ones included, so a new file left beside the bookmark file would
    // raise the count above 1.
    return static_cast<int>(std::distance(begin(all), end(all)));
  }

  // Lives as long as the fixture, so default_port is 21 for the whole test and is restored
  // afterwards.
  DefaultPort21 port_;
};
}  // namespace

// Covers a comment ending in CRLF, a bookmark before any folder (dropped without being reported),
// a lone "[" that opens no folder, a bare "b" that is ignored, a 2001-character path, and a last
// line with no newline.
TEST_F(BookmarkFileTest, ReadsFoldersInFileOrderAndSkipsWhatIsNoBookmark) {
  const std::string long_path = "/" + std::string(2000, 'x');
  const std::string text =
      "; a comment\r\n"
      "early.example:/pub : */*/ : before any folder\n"
      "[First]\r\n"
      "a.example:/pub : */*/ : A\r\n"
      "[\n"
      "b\n"
      "broken line\n"
      "b.example:/ : u/p : one slash\n"
      "c.example:" + long_path + " : */*/ : long\n"
      "\n"
      "[Empty]\n"
      "[Last]\n"
      "d.example:2121:pub : alice/se/cret/F : D";
  std::vector<std::string> bad;
  BookmarkStore store = read(text, bad);
  ASSERT_EQ(store.folders.size(), 3u);
  EXPECT_EQ(store.folders[0].name, "First");
  EXPECT_EQ(store.folders[1].name, "Empty");
  EXPECT_EQ(store.folders[2].name, "Last");
  ASSERT_EQ(store.folders[0].members.size(), 2u);
  EXPECT_EQ(store.folders[0].members[0].description, "A");  // no CR kept
  EXPECT_EQ(store.folders[0].members[1].path, long_path);    // one line, read whole
  EXPECT_TRUE(store.folders[1].members.empty());
  ASSERT_EQ(store.folders[2].members.size(), 1u);
  // The user ends at the first slash and the flags follow the last one, so the slash inside the
  // password is kept.
  EXPECT_EQ(store.folders[2].members[0].password, "se/cret");
  // Three bookmarks: two in First, none in Empty, one in Last; the one before any folder is not
  // counted.
  EXPECT_EQ(store.bookmark_count(), 3);
  // Bad lines are reported in file order, exactly as written.
  EXPECT_EQ(bad, (std::vector<std::string>{"broken line", "b.example:/ : u/p : one slash"}));
}

// A bookmark line with no folder before it is dropped, and it is not reported as bad either.
TEST_F(BookmarkFileTest, NoFolderLineGivesNoFolder) {
  std::vector<std::string> bad;
  BookmarkStore store = read("h:/ : */*/ : x\n", bad);
  EXPECT_TRUE(store.folders.empty());
  EXPECT_TRUE(bad.empty());
}

TEST_F(BookmarkFileTest, SavedTextIsExactAndReadsBackTheSame) {
  const std::string text =
      "; header\n; two\n"
      "[Linux]\n"
      "ftp.example.org:/pub/linux : */*/ : Linux mirror\n"
      "ftp.example.org:2121/incoming : alice/pa/ss/F : upload\n"
      "h:2121:rel : bob/*/ : \n"
      "[Empty]\n";
  std::vector<std::string> bad;
  BookmarkStore store = read(text, bad);
  // The header is written as given, with no newline of its own. Each folder then starts with "\n",
  // which ends the header line and leaves one blank line between folders. An empty description
  // still leaves the space after the second colon.
  const std::string expected =
      "; header\n; two"
      "\n[Linux]\n"
      "ftp.example.org:/pub/linux : */*/ : Linux mirror\n"
      "ftp.example.org:2121/incoming : alice/pa/ss/F : upload\n"
      "h:2121:rel : bob/*/ : \n"
      "\n[Empty]\n";
  const std::string saved = bookmark_file_text(store, "; header\n; two");
  EXPECT_EQ(saved, expected);
  // Reading the saved text back and saving it again must give the same bytes.
  BookmarkStore again = read(saved, bad);
  EXPECT_EQ(bookmark_file_text(again, "; header\n; two"), expected);
  EXPECT_TRUE(bad.empty());
}

TEST_F(BookmarkFileTest, ReplacingGivesAPrivateFileAndKeepsLinks) {
  const std::string path = dir_ + "/tarn.bmk";
  // The file does not exist yet: replace_file creates it with mode 0600.
  ASSERT_EQ(replace_file(path, "new\n"), 0);
  EXPECT_EQ(contents(path), "new\n");
  EXPECT_EQ(mode(path), 0600);

  write(path, "old\n");
  // A looser mode set beforehand shows that the replacement does not inherit it.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(replace_file(path, "newer\n"), 0);
  EXPECT_EQ(contents(path), "newer\n");
  EXPECT_EQ(mode(path), 0600);
  EXPECT_EQ(file_count(), 1);  // nothing left beside it

  const std::string link = dir_ + "/link.bmk";
  // Replacing through a symlink must write the file the link points at and leave the link itself
  // as a link.
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  ASSERT_EQ(replace_file(link, "through the link\n"), 0);
  struct stat info {};
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(contents(path), "through the link\n");
}

TEST_F(BookmarkFileTest, AFailedWriteLeavesTheOldFile) {
  const std::string path = dir_ + "/tarn.bmk";
  const std::string old = "; old\n\n[F]\nh:/ : */*/ : keep me\n";
  write(path, old);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

  // A disk that fills up part way through the new file.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // 16 bytes lets the new file be started but stops the 4096-byte write part way through.
  small.rlim_cur = 16;
  // A write past RLIMIT_FSIZE raises SIGXFSZ, which would end the test process; with the signal
  // ignored, the write just fails.
  auto previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = replace_file(path, std::string(4096, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 1);
  // The old contents and mode are kept, and the partly written new file is gone.
  EXPECT_EQ(contents(path), old);
  EXPECT_EQ(mode(path), 0644);
  EXPECT_EQ(file_count(), 1);

  // A directory where no new file can be made.
  EXPECT_EQ(replace_file(dir_ + "/missing/tarn.bmk", "x"), 1);
  // Root is not stopped by directory permissions, so the read-only directory case runs only for
  // other users.
  if (::geteuid() != 0) {
    // Mode 0500 forbids creating entries, so no new file can be made beside the old one.
    ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
    EXPECT_EQ(replace_file(path, "x"), 1);
    ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);
    EXPECT_EQ(contents(path), old);
  }
}

TEST_F(BookmarkFileTest, HandWrittenHostsSurviveTheSave) {
  // Behind spaces these read as bookmarks; saved as they were written, at
  // the start of a line, they would read as a comment and a folder.
  const std::string text =
      "[F]\n"
      "  ;semi:/pub : */*/ : comment-like\n"
      "  [a:b]:/pub : */*/ : folder-like\n"
      "  [open:/pub : */*/ : bracket\n";
  std::vector<std::string> bad;
  const BookmarkStore store = read(text, bad);
  ASSERT_EQ(store.folders.size(), 1u);
  ASSERT_EQ(store.folders[0].members.size(), 3u);
  const BookmarkStore again = read(bookmark_file_text(store, "; h"), bad);
  EXPECT_TRUE(bad.empty());
  ASSERT_EQ(again.folders.size(), 1u);
  ASSERT_EQ(again.folders[0].members.size(), 3u);
  // Host and description of each of the three bookmarks must be unchanged after one save and read.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again.folders[0].members[i].host, store.folders[0].members[i].host);
    EXPECT_EQ(again.folders[0].members[i].description, store.folders[0].members[i].description);
  }
  // Brackets are not part of the host: "[a:b]" reads as host "a:b".
  EXPECT_EQ(again.folders[0].members[1].host, "a:b");
}
