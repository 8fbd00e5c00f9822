#include "ftp/session_pool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/login.h"
#include "ftp/session.h"
#include "util/pyftpdlib_test_util.h"
#include "util/scratch_dir_test_util.h"

namespace {

// An extra connection's observer: it must never ask anything.
struct AskCounter : EngineObserver {
  int asked = 0;
  StopRequest wait_for_key(int) override {
    ++asked;
    return STOP_HALT;
  }
  bool ask_text(const char*, std::string&, int, TextKind) override {
    ++asked;
    return false;
  }
  int ask_certificate(const char*, const CertificateInfo&, bool) override {
    ++asked;
    return 0;
  }
};

bool logged(const std::string& text) {
  cc_log_take_pending();
  for (int i = 0; i < cc_count; i++)
    if (std::string(cc_line(i)) == text) return true;
  return false;
}

class ExtraSessions : public ScratchDirTest {
 protected:
  void SetUp() override {
    if (!pyftpdlib_test::installed()) GTEST_SKIP() << "pyftpdlib is not installed";
    ScratchDirTest::SetUp();
    ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
    saved_ = settings;
    settings.auto_switch_to_control = 0;
    settings.debug = 0;
    settings.firewall_type = 0;
    settings.login_retry = 0;
    settings.network_timeout = 20;
    settings.use_tls = "no";
    settings.use_pasv_mode = 1;
    cc_log_clear();
    extra_.tag = 2;
    extra_.observer = &extra_seen_;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    close_extra_session(extra_);
    DisconnectSite(browsing_);
    pyftpdlib_test::stop(server_);
    settings = saved_;
    ScratchDirTest::TearDown();
  }
  void serve(int max_per_address) {
    std::string why;
    server_ = pyftpdlib_test::start(dir_, max_per_address, &port_, &why);
    ASSERT_GT(server_, 0) << why;
    // The server may still count the probe that saw it listen: a one-
    // connection server refuses until it has seen that one close.
    FtpResult result = FTP_FAILED;
    for (int tries = 0; tries < 100 && result != FTP_OK; tries++) {
      if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      result = ConnectSite(browsing_, "127.0.0.1", "anonymous", "guest@example.org", static_cast<int>(port_));
    }
    ASSERT_EQ(result, FTP_OK);
    browsing_.chosen_type = TYPE_ASCII;
    copy_login(extra_, browsing_);
  }
  Settings saved_;
  Session browsing_, extra_;
  AskCounter extra_seen_;
  unsigned port_ = 0;
  pid_t server_ = -1;
};

}  // namespace

// The extra connection logs in as the browsing one did, in the batch's
// directory with the same transfer type, its lines tagged; it ends with QUIT.
TEST_F(ExtraSessions, LogsInAsTheBrowsingSessionAndEntersTheDirectory) {
  serve(0);
  ASSERT_EQ(open_extra_session(extra_, "/sub"), EXTRA_OPEN);
  EXPECT_EQ(extra_.server_dir, "/sub");
  EXPECT_EQ(extra_.user, "anonymous");
  EXPECT_EQ(extra_.transfer_type, TYPE_ASCII);
  EXPECT_TRUE(logged("[2] (-)USER anonymous"));
  EXPECT_TRUE(logged("[2] (-)PASS *"));
  EXPECT_TRUE(logged("[2] (-)CWD /sub"));
  EXPECT_EQ(extra_seen_.asked, 0);
  close_extra_session(extra_);
  EXPECT_EQ(extra_.connected, 0);
  EXPECT_TRUE(logged("[2] (-)QUIT"));
  EXPECT_EQ(browsing_.connected, 1);
}

// A server that takes one connection per address answers the second with
// 421: a limit, not a failure, and nobody is asked anything.
TEST_F(ExtraSessions, ARefusalForTooManyConnectionsIsALimit) {
  serve(1);
  EXPECT_EQ(open_extra_session(extra_, "/sub"), EXTRA_LIMIT);
  EXPECT_EQ(extra_.connected, 0);
  EXPECT_EQ(extra_seen_.asked, 0);
  EXPECT_EQ(browsing_.connected, 1);
}

// Nobody listening: no connection at all is another failure.
TEST_F(ExtraSessions, NoServerIsAFailureNotALimit) {
  serve(0);
  extra_.port = static_cast<int>(pyftpdlib_test::free_port());
  EXPECT_EQ(open_extra_session(extra_, "/sub"), EXTRA_FAILED);
  EXPECT_EQ(extra_seen_.asked, 0);
}

// Each fallback one session learned reaches another through teach; what
// the other knew stays.
TEST(SiteKnowledgeTest, TeachAddsWhatTheSiteLearnedToWhatTheSessionKnows) {
  struct Case {
    bool Session::*flag;
  };
  const Case cases[] = {{&Session::pipelining_refused}, {&Session::enter_alone}, {&Session::mlsd_refused},
                        {&Session::list_options_refused}};
  for (const Case& c : cases) {
    Session learner, other, extra;
    learner.*c.flag = true;
    other.enter_alone = true;
    teach(other, learned_by(learner));
    EXPECT_TRUE(other.*c.flag);
    EXPECT_TRUE(other.enter_alone);
    copy_login(extra, other);
    EXPECT_TRUE(extra.*c.flag);
    EXPECT_TRUE(extra.enter_alone);
    SiteKnowledge none;
    none.merge(learned_by(Session{}));
    EXPECT_FALSE(none.pipelining_refused || none.enter_alone || none.mlsd_refused || none.list_options_refused);
  }
}
