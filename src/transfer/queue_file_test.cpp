/*
 * Checks that queue_text and queue_from_text carry every byte of a name or host through unchanged,
 * that a refused text reports its 1-based line and leaves the caller's queue untouched, that
 * load_queue tells missing, damaged and unreadable files apart, and that save_queue writes mode
 * 0600 without leaving a temporary file, refuses a queue that would not load back and removes the
 * file once no items remain.
 */
#include "transfer/queue_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <iterator>
#include <string>
#include <tuple>

#include "util/scratch_dir_test_util.h"

namespace {

using Limits = std::numeric_limits<std::int64_t>;

// std::tie makes a tuple of references whose == compares field by field, so items, which declare
// no operator==, can be compared whole.
auto fields(const SavedSite& s) { return std::tie(s.host, s.port, s.user); }
auto fields(const SavedItem& i) {
  return std::tie(i.site, i.direction, i.size, i.time, i.remote_dir, i.remote_name, i.local_dir,
                  i.local_name);
}

// On a size mismatch the ASSERTs return from this helper, so the loops below never index past the
// shorter vector.
void expect_same(const SavedQueue& a, const SavedQueue& b) {
  ASSERT_EQ(a.sites.size(), b.sites.size());
  ASSERT_EQ(a.items.size(), b.items.size());
  for (std::size_t n = 0; n < a.sites.size(); ++n)
    EXPECT_TRUE(fields(a.sites[n]) == fields(b.sites[n])) << "site " << n;
  for (std::size_t n = 0; n < a.items.size(); ++n)
    EXPECT_TRUE(fields(a.items[n]) == fields(b.items[n])) << "item " << n;
}

// Names from servers and local disks as awkward as they come.
SavedQueue awkward_queue() {
  SavedQueue q;
  q.sites.push_back({"ftp.example.org", 21, ""});
  // The host has bytes above 0x7f, a space and '%', the port is the top of its range, and the user
  // has a space, a tab, an LF and a "%41" that must come back as those three bytes, not as an
  // escape.
  q.sites.push_back({"h\xc3\xa9 st%", 65535, "al ice\t\n%41"});
  q.items.push_back({.site = 1, .direction = 0, .remote_dir = "", .remote_name = "a b\tc\nd\re",
                     .local_dir = "", .local_name = "%25 %", .size = Limits::max(),
                     .time = Limits::min()});
  // The length 5 keeps the NUL and the "x" after it, which a plain literal would cut off.
  q.items.push_back({.site = 0, .direction = 1, .remote_dir = "/pub/\xff\xfe",
                     .remote_name = std::string("nul\0x", 5), .local_dir = "/home/u/\x7f",
                     .local_name = "\x80name", .size = 0, .time = Limits::max()});
  return q;
}

// A valid header and site 0, put before each refusal case so it fails on exactly the line it
// targets.
const std::string kHead = "tarn-queue 1\n";
const std::string kSite = "site h 21 u\n";

class QueueFileTest : public ScratchDirTest {
 protected:
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  int file_count() {
    auto all = std::filesystem::directory_iterator(dir_);
    return static_cast<int>(std::distance(begin(all), end(all)));
  }
};

}  // namespace

TEST_F(QueueFileTest, AwkwardNamesComeBackByteForByte) {
  const SavedQueue q = awkward_queue();
  const std::string text = queue_text(q);
  // No byte of a name may start a line of its own.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 2 + 2);
  // The format a later version must still read.
  EXPECT_NE(text.find("\nsite h\xc3\xa9%20st%25 65535 al%20ice%09%0A%2541\n"), std::string::npos);
  // Item 0 traced: site 1, direction 0, size and time at the int64 extremes, each empty directory
  // as "%", and the local name "%25 %" as %25, 2, 5, %20, %25.
  EXPECT_NE(text.find("\nitem 1 0 9223372036854775807 -9223372036854775808 % "
                      "a%20b%09c%0Ad%0De % %2525%20%25\n"),
            std::string::npos);

  SavedQueue back;
  int bad_line = -1;
  ASSERT_TRUE(queue_from_text(text, &back, &bad_line));
  EXPECT_EQ(bad_line, 0);
  expect_same(back, q);
}

TEST_F(QueueFileTest, RefusesWhatItDidNotWrite) {
  const std::string item = "item 0 0 5 0 %2Fd a %2Fl b\n";
  // A raw CR is a control byte, so CR LF fails on its own line; a trailing or doubled space makes
  // an empty field, and the int64 cases lie one past either end.
  const struct {
    std::string text;
    int bad_line;
  } cases[] = {
      {"", 1},
      {"tarn-queue 2\n", 1},
      {"tarn-queue 1", 1},                                  // cut before its LF
      {"tarn-queue 1\r\n" + kSite, 1},                      // CR LF line ends
      {kHead + "site h 21 u\r\n", 2},
      {kHead + "\n", 2},
      {kHead + "host h 21 u\n", 2},
      {kHead + "site h 21\n", 2},
      {kHead + "site h 21 u x\n", 2},
      {kHead + "site h 21 u \n", 2},
      {kHead + "site h  21 u\n", 2},
      {kHead + "site % 21 u\n", 2},
      {kHead + "site h 0 u\n", 2},
      {kHead + "site h 65536 u\n", 2},
      {kHead + "site h +21 u\n", 2},
      {kHead + "site h 21x u\n", 2},
      {kHead + item, 2},                                    // no site before it
      {kHead + kSite + "item 1 0 5 0 d a l b\n", 3},
      {kHead + kSite + "item 99999999999 0 5 0 d a l b\n", 3},
      {kHead + kSite + "item 0 2 5 0 d a l b\n", 3},
      {kHead + kSite + "item 0 0 -1 0 d a l b\n", 3},
      {kHead + kSite + "item 0 0 9223372036854775808 0 d a l b\n", 3},
      {kHead + kSite + "item 0 0 5 -9223372036854775809 d a l b\n", 3},
      {kHead + kSite + "item 0 0 5 0 d % l b\n", 3},
      {kHead + kSite + "item 0 0 5 0 d a l %\n", 3},
      {kHead + kSite + "item 0 0 5 0 d a%2 l b\n", 3},
      {kHead + kSite + "item 0 0 5 0 d a%G1 l b\n", 3},
      {kHead + kSite + "item 0 0 5 0 d a\tz l b\n", 3},
      {kHead + kSite + "item 0 0 5 0 d a l\n", 3},
      {kHead + kSite + "item 0 0 5 0 d a l b x\n", 3},
      {kHead + kSite + "item 0 0 5 0 d a l b", 3},          // cut at a field's end
      {kHead + kSite + item + item + "# note\n", 5},
  };
  for (const auto& c : cases) {
    // A filled queue and bad_line 0 show that a refusal leaves *queue alone and still sets the
    // line.
    SavedQueue q = awkward_queue();
    int bad_line = 0;
    EXPECT_FALSE(queue_from_text(c.text, &q, &bad_line)) << c.text;
    EXPECT_EQ(bad_line, c.bad_line) << c.text;
    EXPECT_EQ(q.items.size(), 2u) << "left as it was: " << c.text;
  }
}

TEST_F(QueueFileTest, LoadTellsMissingDamagedAndUnreadableApart) {
  SavedQueue q;
  int bad_line = 0;
  EXPECT_EQ(load_queue(dir_ + "/queue", &q, &bad_line), QUEUE_NONE);

  const std::string damaged = dir_ + "/damaged";
  const std::string text = kHead + kSite + "item 0 7 5 0 d a l b\n";
  write(damaged, text);
  EXPECT_EQ(load_queue(damaged, &q, &bad_line), QUEUE_DAMAGED);
  EXPECT_EQ(bad_line, 3);
  EXPECT_EQ(contents(damaged), text);

  EXPECT_EQ(load_queue(dir_, &q, &bad_line), QUEUE_UNREADABLE);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(load_queue(damaged + "/queue", &q, &bad_line), QUEUE_UNREADABLE);
  EXPECT_EQ(errno, ENOTDIR);

  const std::string huge = dir_ + "/huge";
  const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // Sets a size one byte over the 64 MiB limit without writing any data, so the size alone must
  // refuse it.
  ASSERT_EQ(::ftruncate(fd, 64 * 1024 * 1024 + 1), 0);
  ::close(fd);
  EXPECT_EQ(load_queue(huge, &q, &bad_line), QUEUE_UNREADABLE);
  EXPECT_EQ(errno, EFBIG);
}

TEST_F(QueueFileTest, SaveIsPrivateLeavesNothingBesideAndLoadsBack) {
  const std::string path = dir_ + "/queue";
  // The old mode 0644 shows that the save sets 0600 rather than keeping the mode of the file it
  // replaces.
  write(path, "old\n");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_TRUE(save_queue(path, awkward_queue()));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(file_count(), 1);

  SavedQueue back;
  int bad_line = -1;
  ASSERT_EQ(load_queue(path, &back, &bad_line), QUEUE_LOADED);
  expect_same(back, awkward_queue());

  // One that would load as damaged is never written over a good file.
  SavedQueue broken = awkward_queue();
  // Only sites 0 and 1 exist; errno is cleared first so the EINVAL seen comes from save_queue.
  broken.items[1].site = 2;
  const std::string before = contents(path);
  errno = 0;
  EXPECT_FALSE(save_queue(path, broken));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(contents(path), before);

  SavedQueue sites_only = awkward_queue();
  // Sites without items are an empty queue: the file goes, and a second save with nothing to
  // remove still succeeds.
  sites_only.items.clear();
  EXPECT_TRUE(save_queue(path, sites_only));
  EXPECT_EQ(file_count(), 0);
  EXPECT_TRUE(save_queue(path, sites_only));  // nothing there to remove
}
