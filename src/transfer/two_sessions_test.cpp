// Two sessions logged in to one server at once: each keeps its own
// connection, directory, listings and observer. (Here rather than beside
// ftp/session.h: a listing needs the transfer layer.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/login.h"
#include "ftp/session.h"
#include "transfer/dircache.h"
#include "util/pyftpdlib_test_util.h"
#include "util/scratch_dir_test_util.h"

namespace {

// What one session's observer was told: the log lines added since the last
// time any observer was told (the log is the program's one), and every
// status line.
int lines_taken = 0;
struct RecordingObserver : EngineObserver {
  std::vector<std::string> log, statuses;
  void control_log_changed() override {
    for (; lines_taken < cc_count; ++lines_taken) log.emplace_back(cc_line(lines_taken));
  }
  void status(const char* text) override { statuses.emplace_back(text); }
  void process_status(const char* text) override { statuses.emplace_back(text); }
  bool saw(const std::string& text) const {
    auto has = [&text](const std::string& line) { return line.find(text) != std::string::npos; };
    return std::any_of(log.begin(), log.end(), has) || std::any_of(statuses.begin(), statuses.end(), has);
  }
};

std::set<std::string> names_in(Session& s) {
  std::set<std::string> names;
  const RemoteDir& dir = s.cache.current();
  for (int i = 0; i < dir.count; ++i) names.insert(dir.entries[static_cast<std::size_t>(i)].name);
  names.erase("..");
  return names;
}

// An anonymous pyftpdlib on loopback serving a scratch directory with two
// subdirectories of different files.
class TwoSessions : public ScratchDirTest {
 protected:
  void SetUp() override {
    if (!pyftpdlib_test::installed()) GTEST_SKIP() << "pyftpdlib is not installed";
    ScratchDirTest::SetUp();
    make_tree();
    saved_settings_ = settings;
    settings.auto_switch_to_control = 0;
    settings.debug = 0;
    settings.firewall_type = 0;
    settings.login_retry = 0;
    settings.network_timeout = 20;
    settings.use_tls = "no";
    settings.use_pasv_mode = 1;
    settings.use_list_options = 0;
    settings.use_mlsd = "no";  // the log is checked for LIST
    cc_log_clear();
    lines_taken = 0;
    a_.observer = &seen_a_;
    b_.observer = &seen_b_;
    start_server();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    DisconnectSite(a_);
    DisconnectSite(b_);
    pyftpdlib_test::stop(server_);
    settings = saved_settings_;
    ScratchDirTest::TearDown();
  }

  void make_tree() {
    for (const char* sub : {"/dir1", "/dir2"}) ASSERT_EQ(mkdir((dir_ + sub).c_str(), 0755), 0);
    for (const char* file : {"/dir1/alpha.txt", "/dir1/apple.bin", "/dir2/beta.txt"})
      std::ofstream(dir_ + file) << file;
  }

  void start_server() {
    std::string why;
    server_ = pyftpdlib_test::start(dir_, 0, &port_, &why);
    ASSERT_GT(server_, 0) << why;
  }

  FtpResult connect(Session& s) {
    return ConnectSite(s, "127.0.0.1", "anonymous", "guest@example.org", static_cast<int>(port_));
  }

  Settings saved_settings_;
  RecordingObserver seen_a_, seen_b_;
  Session a_, b_;
  unsigned port_ = 0;
  pid_t server_ = -1;
};

}  // namespace

TEST_F(TwoSessions, EachKeepsItsOwnDirectoryListingAndObserver) {
  const std::set<std::string> in_dir1 = {"alpha.txt", "apple.bin"}, in_dir2 = {"beta.txt"};
  // Interleaved step by step: neither session's command may land on the other's connection.
  ASSERT_EQ(connect(a_), FTP_OK);
  ASSERT_EQ(connect(b_), FTP_OK);
  EXPECT_NE(a_.control_socket, b_.control_socket);
  ASSERT_EQ(change_dir(a_, "/dir1"), FTP_OK);
  ASSERT_EQ(change_dir(b_, "/dir2"), FTP_OK);
  ASSERT_EQ(reread_current_dir(a_), FTP_OK);
  ASSERT_EQ(reread_current_dir(b_), FTP_OK);

  EXPECT_STREQ(a_.cache.current().path, "/dir1");
  EXPECT_STREQ(b_.cache.current().path, "/dir2");
  EXPECT_EQ(names_in(a_), in_dir1);
  EXPECT_EQ(names_in(b_), in_dir2);
  EXPECT_EQ(a_.server_dir, "/dir1");
  EXPECT_EQ(b_.server_dir, "/dir2");
  // Each observer heard its own session's commands and statuses only.
  EXPECT_TRUE(seen_a_.saw("CWD /dir1"));
  EXPECT_TRUE(seen_b_.saw("CWD /dir2"));
  EXPECT_FALSE(seen_a_.saw("/dir2"));
  EXPECT_FALSE(seen_b_.saw("/dir1"));
  EXPECT_EQ(std::count(seen_a_.log.begin(), seen_a_.log.end(), "(-)LIST"), 2);
  EXPECT_EQ(std::count(seen_b_.log.begin(), seen_b_.log.end(), "(-)LIST"), 2);

  // Closing one leaves the other logged in and working.
  DisconnectSite(a_);
  EXPECT_EQ(a_.connected, 0);
  EXPECT_TRUE(seen_a_.saw("(-)QUIT"));
  EXPECT_FALSE(seen_b_.saw("QUIT"));
  ASSERT_EQ(b_.connected, 1);
  ASSERT_EQ(reread_current_dir(b_), FTP_OK);
  EXPECT_EQ(names_in(b_), in_dir2);
  ASSERT_EQ(change_dir(b_, "/dir1"), FTP_OK);
  EXPECT_EQ(names_in(b_), in_dir1);
  EXPECT_EQ(b_.server_dir, "/dir1");
  EXPECT_EQ(a_.cache.current().path, std::string("/dir1"));
  EXPECT_EQ(names_in(a_), in_dir1);
}

TEST_F(TwoSessions, ARefusalOfListOptionsTurnsThemOffForItsSessionOnly) {
  // Stock pyftpdlib takes "-lLa" for a path and refuses it.
  settings.use_list_options = 1;
  settings.list_options = " -lLa";
  ASSERT_EQ(connect(a_), FTP_OK);
  ASSERT_EQ(connect(b_), FTP_OK);
  ASSERT_EQ(change_dir(a_, "/dir1"), FTP_OK);
  EXPECT_TRUE(seen_a_.saw("(-)LIST -lLa"));
  EXPECT_EQ(names_in(a_), (std::set<std::string>{"alpha.txt", "apple.bin"}));
  EXPECT_TRUE(a_.list_options_refused);
  // The other session and the setting are untouched: b asks with options itself.
  EXPECT_FALSE(b_.list_options_refused);
  EXPECT_EQ(settings.use_list_options, 1);
  ASSERT_EQ(change_dir(b_, "/dir2"), FTP_OK);
  EXPECT_TRUE(seen_b_.saw("(-)LIST -lLa"));
  EXPECT_EQ(names_in(b_), std::set<std::string>{"beta.txt"});
  // A session that was refused lists without options from then on.
  seen_a_.log.clear();
  ASSERT_EQ(reread_current_dir(a_), FTP_OK);
  EXPECT_EQ(std::count(seen_a_.log.begin(), seen_a_.log.end(), "(-)LIST"), 1);
  EXPECT_FALSE(seen_a_.saw("-lLa"));
}
