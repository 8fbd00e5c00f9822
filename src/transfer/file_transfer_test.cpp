/*
 * Checks transfer_file's refusals of unsafe or unreadable files, listed_time across daylight
 * saving, the transfer log's lines and records, and measured_rate. FileTransferTest copies the
 * global settings in SetUp and puts them back in TearDown, so a test may switch logging on without
 * touching later tests. transfer_alone runs one transfer with a zeroed time, size 10, no batch and
 * no count of files done. It judges the outcome by how many lines the control-connection log
 * gained.
 */
#include "transfer/file_transfer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "config/message_table.h"
#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "transfer/transfer_log.h"
#include "util/scratch_dir_test_util.h"

namespace {

// Counts everything in dir but "." and ".."; a directory that cannot be opened counts as empty.
int entries_in(const std::string& dir) {
  int count = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) count += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    closedir(d);
  }
  return count;
}

// Runs body with the time zone set to zone.
template <typename F>
void in_zone(const char* zone, F body) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may overwrite the string getenv returned.
  const std::string saved = old ? old : "";
  setenv("TZ", zone, 1);
  // Without tzset, localtime and mktime could keep using the old zone.
  tzset();
  body();
  // Gives back the earlier TZ, or removes it if there was none, so later tests run in the zone
  // they started in.
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// transfer_file of name between /pub and local_dir with nothing to go by:
// its result, and whether it added exactly one line to the log.
FtpResult transfer_alone(int direction, const char* name, const std::string& local_dir, bool* one_line) {
  const int lines_before = cc_count;
  std::tm t{};
  const FtpResult result = transfer_file(site, direction, name, "/pub", name, local_dir.c_str(), 10, t,
                                         nullptr, 1, nullptr);
  *one_line = cc_count == lines_before + 1;
  return result;
}

class FileTransferTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    // Copied whole, so every field a test changes is restored.
    saved_ = settings;
  }
  void TearDown() override {
    settings = saved_;
    ScratchDirTest::TearDown();
  }
  Settings saved_;
};

}  // namespace

TEST_F(FileTransferTest, RemoteNamesThatLeaveTheDirectoryAreRefused) {
  const std::string local = dir_ + "/in";
  ASSERT_EQ(mkdir(local.c_str(), 0755), 0);
  // Empty and dot names, a parent step, a separator, an absolute path and line ends inside a name,
  // each of which could put the file outside local or break the command line.
  const char* names[] = {"", ".", "..", "../escape", "a/b", "/etc/passwd", "a\rb", "a\nDELE b"};
  for (const char* name : names) {
    bool logged = false;
    EXPECT_EQ(transfer_alone(TRANSFER_RECEIVE, name, local, &logged), FTP_REFUSED) << name;
    EXPECT_TRUE(logged) << name;
  }
  // Neither a file in local nor one beside it was created by any of the refused names.
  EXPECT_EQ(entries_in(local), 0);
  EXPECT_EQ(entries_in(dir_), 1);  // only "in"
}

TEST_F(FileTransferTest, UploadOfWhatCannotBeReadIsReported) {
  ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0600), 0);
  set_message(M_RESP_CANT_READ_LOCAL, "cannot read %s");
  for (const char* name : {"missing", "pipe"}) {  // a FIFO would block the open
    bool logged = false;
    EXPECT_EQ(transfer_alone(TRANSFER_SEND, name, dir_, &logged), FTP_REFUSED) << name;
    ASSERT_TRUE(logged) << name;
    // The message gets the full local path: dir_, "/" and the name.
    EXPECT_EQ(std::string(cc_line(cc_count - 1)), "cannot read " + dir_ + "/" + name) << name;
  }
  set_message(M_RESP_CANT_READ_LOCAL, nullptr);
}

TEST_F(FileTransferTest, ListedTimeKeepsTheClockTimeAcrossDaylightSaving) {
  in_zone("Europe/Berlin", [] {
    // In Berlin, January is standard time and July is summer time; 12:00 on the 15th must come
    // back as 12:00 in both, which an offset fixed at one of them would miss by an hour.
    for (int month : {0, 6}) {  // January and July
      std::tm listed{};
      listed.tm_year = 121;
      listed.tm_mon = month;
      listed.tm_mday = 15;
      listed.tm_hour = 12;
      const std::time_t seconds = listed_time(listed);
      std::tm back{};
      localtime_r(&seconds, &back);
      EXPECT_EQ(back.tm_hour, 12) << "month " << month;
      EXPECT_EQ(back.tm_min, 0) << "month " << month;
      EXPECT_EQ(back.tm_mday, 15) << "month " << month;
    }
  });
}

TEST_F(FileTransferTest, LogLineHasDateStampAndRecord) {
  settings.log_transfers = 1;
  settings.log_transfers_name = dir_ + "/tarn.fls";
  // Two calls append two lines, each prefixed by a "dd/mm/yy hh:mm" stamp and then the formatted
  // record.
  for (int i = 0; i < 2; ++i)
    log_transfer(site, "%8lu (%6lu B/s) - %s:%s/%s\n", 1234ul, 5678ul, "h", "/pub", "f");
  std::ifstream in(settings.log_transfers_name);
  std::stringstream all;
  all << in.rdbuf();
  const std::string line = R"(\d\d/\d\d/\d\d \d\d:\d\d     1234 \(  5678 B/s\) - h:/pub/f\n)";
  EXPECT_TRUE(std::regex_match(all.str(), std::regex(line + line))) << all.str();

  settings.log_transfers = 0;
  settings.log_transfers_name = dir_ + "/off.fls";
  log_transfer(site, "%s\n", "x");
  // With logging off, the log file is never even created.
  EXPECT_NE(access(settings.log_transfers_name.c_str(), F_OK), 0);
}

TEST(TransferDateStamp, DayMonthYearHourMinute) {
  struct Case {
    int year, mon, mday, hour, min;
    const char* stamp;
  };
  // tm_mon counts from 0 and tm_year from 1900: month 2 prints as 03, year 121 as 21, year 100 as
  // 00.
  const Case cases[] = {{121, 2, 5, 7, 9, "05/03/21 07:09"}, {100, 11, 31, 23, 59, "31/12/00 23:59"}};
  for (const Case& c : cases) {
    std::tm t{};
    t.tm_year = c.year;
    t.tm_mon = c.mon;
    t.tm_mday = c.mday;
    t.tm_hour = c.hour;
    t.tm_min = c.min;
    EXPECT_EQ(transfer_date_stamp(t), c.stamp);
  }
}

TEST(TransferRecord, NamesTheWholeRemotePathOnce) {
  struct Case {
    std::uint64_t bytes;
    double rate;
    const char *dir, *name, *record;
  };
  // "%8lu" only sets a minimum width, so 5000000000 prints all ten digits; an empty directory
  // leaves the name bare.
  const Case cases[] = {
      {1234, 5678.9, "/pub", "f", "    1234 (  5678 B/s) - h:/pub/f\n"},
      {9, 0, "/", "root.txt", "       9 (     0 B/s) - h:/root.txt\n"},
      {9, 0, "/pub/", "f", "       9 (     0 B/s) - h:/pub/f\n"},
      // A path typed in: absolute stands alone, relative under the directory.
      {1, 0, "/pub", "/other/f", "       1 (     0 B/s) - h:/other/f\n"},
      {1, 0, "/pub", "a/b", "       1 (     0 B/s) - h:/pub/a/b\n"},
      {1, 0, "", "f", "       1 (     0 B/s) - h:f\n"},
      // Control characters, bidirectional controls and bytes that are not
      // UTF-8 never reach the log raw.
      {3, 0, "/d\x1b[2J", "e\x1b]0;x\x07\nf\x7f",
       "       3 (     0 B/s) - h:/d\\x1b[2J/e\\x1b]0;x\\x07\\x0af\\x7f\n"},
      {3, 0, "/", "rlo_\xe2\x80\xae" "txt.exe", "       3 (     0 B/s) - h:/rlo_\\u202etxt.exe\n"},
      {3, 0, "/", "c1_\x9b" "31m\xc2\x9b", "       3 (     0 B/s) - h:/c1_\\x9b" "31m\\u009b\n"},
      {5000000000ull, 12345678.0, "/", "big", "5000000000 (12345678 B/s) - h:/big\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(transfer_record(c.bytes, c.rate, "h", c.dir, c.name), c.record) << c.record;
}

TEST(TransferRecord, RateIsTheFilesOwn) {
  // Nine bytes in a millisecond, never a batch's figure or 0.
  EXPECT_NEAR(measured_rate(9, 100.0, 100.001), 9000.0, 0.01);
  EXPECT_DOUBLE_EQ(measured_rate(1000000, 10.0, 12.0), 500000.0);
  // A transfer too short for the clock still has a rate.
  EXPECT_GT(measured_rate(9, 5.0, 5.0), 0.0);
  EXPECT_DOUBLE_EQ(measured_rate(0, 5.0, 6.0), 0.0);
}
