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
#include "ftp/site.h"
#include "transfer/transfer_log.h"
#include "util/scratch_dir_test_util.h"

namespace {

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
  const std::string saved = old ? old : "";
  setenv("TZ", zone, 1);
  tzset();
  body();
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

class FileTransferTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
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
  const char* names[] = {"", ".", "..", "../escape", "a/b", "/etc/passwd", "a\rb", "a\nDELE b"};
  for (const char* name : names) {
    const int lines_before = cc_count;
    std::tm t{};
    EXPECT_EQ(transfer_file(TRANSFER_RECEIVE, name, "/pub", name, local.c_str(), 10, t, nullptr, 1,
                            nullptr),
              FTP_REFUSED)
        << name;
    EXPECT_EQ(cc_count, lines_before + 1) << name;  // the refusal is in the log
  }
  EXPECT_EQ(entries_in(local), 0);
  EXPECT_EQ(entries_in(dir_), 1);  // only "in"
}

TEST_F(FileTransferTest, UploadOfWhatCannotBeReadIsReported) {
  ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0600), 0);
  set_message(M_RESP_CANT_READ_LOCAL, "cannot read %s");
  for (const char* name : {"missing", "pipe"}) {  // a FIFO would block the open
    const int lines_before = cc_count;
    std::tm t{};
    EXPECT_EQ(transfer_file(TRANSFER_SEND, name, "/pub", name, dir_.c_str(), 10, t, nullptr, 1,
                            nullptr),
              FTP_REFUSED)
        << name;
    ASSERT_EQ(cc_count, lines_before + 1) << name;
    EXPECT_EQ(std::string(cc_lines[cc_count - 1]), "cannot read " + dir_ + "/" + name) << name;
  }
  set_message(M_RESP_CANT_READ_LOCAL, nullptr);
}

TEST_F(FileTransferTest, ListedTimeKeepsTheClockTimeAcrossDaylightSaving) {
  in_zone("Europe/Berlin", [] {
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
  for (int i = 0; i < 2; ++i)
    log_transfer("%8lu (%6lu B/s) - %s:%s/%s\n", 1234ul, 5678ul, "h", "/pub", "f");
  std::ifstream in(settings.log_transfers_name);
  std::stringstream all;
  all << in.rdbuf();
  const std::string line = R"(\d\d/\d\d/\d\d \d\d:\d\d     1234 \(  5678 B/s\) - h:/pub/f\n)";
  EXPECT_TRUE(std::regex_match(all.str(), std::regex(line + line))) << all.str();

  settings.log_transfers = 0;
  settings.log_transfers_name = dir_ + "/off.fls";
  log_transfer("%s\n", "x");
  EXPECT_NE(access(settings.log_transfers_name.c_str(), F_OK), 0);
}

TEST(TransferDateStamp, DayMonthYearHourMinute) {
  std::tm t{};
  t.tm_mday = 5;
  t.tm_mon = 2;
  t.tm_year = 121;
  t.tm_hour = 7;
  t.tm_min = 9;
  EXPECT_EQ(transfer_date_stamp(t), "05/03/21 07:09");
  t.tm_year = 100;
  t.tm_mday = 31;
  t.tm_mon = 11;
  t.tm_hour = 23;
  t.tm_min = 59;
  EXPECT_EQ(transfer_date_stamp(t), "31/12/00 23:59");
}
