/*
 * Tests the settings loader against real files in a private temporary home, plus the helpers that
 * clamp, range-check and choose values. Each SettingsFile test writes tarn.ini text, runs
 * read_settings() with a fixed identity lookup, and compares the global `settings` and the
 * captured stderr with expected values. SetUp points user_dir and system_dir at fresh directories
 * and puts /dev/null on stdin; TearDown puts stdin back and deletes the tree. The tests without
 * the fixture change the process-wide `settings` directly and assign a saved copy back at the end,
 * since every test in the process shares that one object.
 */
#include "config/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/messages.h"
#include "core/app.h"
#include "util/clock.h"

namespace {

int fake_identity(std::string& login, std::string& host) {
  login = "me";
  host = "host.example";
  return 1;
}

// Reports failure, so a file without anonymous-password must give SETTINGS_NO_EMAIL, and a file
// with one must not need the lookup at all.
int no_identity(std::string&, std::string&) { return 0; }

// 40 + 1 + 40 = 81 characters once joined with '@', longer than the 63 the derived password is cut
// to.
int long_identity(std::string& login, std::string& host) {
  login = std::string(40, 'u');
  host = std::string(40, 'h');
  return 1;
}

// Streaming the buffer of a file that failed to open inserts nothing, so a missing file comes back
// as an empty string; the first-run test asserts non-empty for that reason.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream truncates the file and is flushed and closed at the end of the statement,
// so the text is complete before load() reads it.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What a settings file with no keys must produce; log and bookmark paths are built from user_dir,
// so this is only right after SetUp has set it.
Settings expected_defaults() {
  Settings d{};
  // Twenty-nine values, one per Colours member in declaration order, from pointer_marked_dir to
  // viewer_foundtext.
  d.colours = {0x3A, 0x3E, 0x31, 0x30, 0x30, 0x0A, 0x0E, 0x02, 0x07, 0x06,
               0x17, 0x1F, 0x17, 0x30, 0x17, 0x47, 0x70, 0x30, 0x17, 0x07,
               0x0A, 0x0C, 0x70, 0x30, 0x74, 0x34, 0x07, 0x30, 0x0C};
  d.debug = 0;
  d.transfer_bell = 1;
  d.login_bell = 1;
  d.transfer_pause = 1;
  d.log_transfers = 1;
  d.save_bookmark_at_logoff = 0;
  d.auto_switch_to_control = 0;
  d.default_sort = 1;
  d.default_dir_mode = 2;
  d.preserve_timestamp = 1;
  d.preserve_upload_times = 0;
  d.bmk_show_server_info = 1;
  d.default_local_sort = 1;
  d.login_retry = 300;
  d.auto_fetch_descriptions = 1;
  d.desc_size_warn = 50;
  d.desc_time_warn = 25;
  d.dereference_links = 1;
  d.show_dotted = 1;
  d.max_listing_size = 256;
  d.max_view_size = 64;
  d.text_viewer = "/usr/bin/vi";
  d.text_editor = "/usr/bin/vi";
  d.log_transfers_name = user_dir + "/tarn.fls";
  d.bookmarks_file = user_dir + "/tarn.bmk";
  d.default_download_path = "";
  d.anonymous_name = "anonymous";
  d.anonymous_password = "me@host.example";
  d.default_port = 21;
  d.network_timeout = 300;
  d.use_tls = "no";
  d.use_mlsd = "auto";
  d.keepalive = 0;
  d.firewall_type = 0;
  d.use_pasv_mode = 0;
  d.firewall_host = d.firewall_login = d.firewall_password = "";
  d.firewall_port = 21;
  d.parallel_transfers = 1;
  // Follows from show-dotted and dereference-links both on: the cases below show show-dotted = no
  // leaves " -lL" and turning both off leaves " -l".
  d.list_options = " -lLa";
  d.use_list_options = 1;
  d.descriptions_on = 1;
  return d;
}

// A private home with user and system directories; stdin is not a terminal,
// so the password notice does not wait for ENTER.
class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() rewrites the XXXXXX in place, so the template must be a writable array rather than
    // a string literal.
    char name[] = "/tmp/tarn_settings_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    user_dir = root_ + "/.tarn";
    system_dir = root_ + "/lib";
    ASSERT_EQ(mkdir(user_dir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(system_dir.c_str(), 0755), 0);
    // The duplicate keeps the real stdin for TearDown; with /dev/null in its place no terminal is
    // present, so the password notice cannot wait for ENTER.
    saved_stdin_ = dup(STDIN_FILENO);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
  }
  void TearDown() override {
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
    std::filesystem::remove_all(root_);
  }

  std::string ini_path() const { return user_dir + "/tarn.ini"; }

  // Captures stderr only around read_settings(), so err_ holds exactly what one load printed.
  int load(IdentityLookup identity = fake_identity) {
    testing::internal::CaptureStderr();
    int result = read_settings(identity);
    err_ = testing::internal::GetCapturedStderr();
    return result;
  }

  int load_text(const std::string& text, IdentityLookup identity = fake_identity) {
    write_file(ini_path(), text);
    return load(identity);
  }

  std::string root_;
  std::string err_;
  int saved_stdin_ = -1;
};

}  // namespace

// Even with nothing to wait for, the notice still prints its "Press ENTER" line; the expected text
// checks the whole message, blank lines included.
TEST_F(SettingsFile, EmptyFileGivesEveryDefault) {
  ASSERT_EQ(load_text(""), SETTINGS_OK);
  EXPECT_EQ(settings_path, ini_path());
  EXPECT_TRUE(settings == expected_defaults());
  EXPECT_EQ(err_, "loading " + ini_path() + "......\n" +
                      "\nWarning: e-mail is not specified in the " + ini_path() + " file.\n" +
                      "Using me@host.example as a password for anonymous logins.\n"
                      "Press ENTER to continue...\n\n");
}

// Each case runs on top of the previous case's results: before each load, log_transfers_name is
// set to "previous" and use_list_options to 0, so a case can show which values the load sets again
// and which it leaves alone.
TEST_F(SettingsFile, ValuesAndReload) {
  struct Case {
    std::string text;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"[colours]\nstatus = 1F\n", [] { EXPECT_EQ(settings.colours.status, 0x1F); }},
      // Each load starts from the defaults again.
      {"[colours]\nstatus = 1\n", [] { EXPECT_EQ(settings.colours.status, 0x17); }},
      {"[colours]\nviewer-foundtext = 4e\n", [] { EXPECT_EQ(settings.colours.viewer_foundtext, 0x4E); }},
      {"[options]\ndefault-sort = -4\n", [] { EXPECT_EQ(settings.default_sort, -4); }},
      {"[network]\nuse-TLS = yes\n", [] { EXPECT_EQ(settings.use_tls, "yes"); }},
      {"[options]\nshow-dotted = no\ndereference-links = off\n",
       [] { EXPECT_EQ(settings.list_options, " -l"); }},
      {"[options]\nshow-dotted = no\n", [] { EXPECT_EQ(settings.list_options, " -lL"); }},
      {"[options]\ndesc-size-warn = 10\n", [] { EXPECT_EQ(settings.desc_size_warn, 10); }},
      {"[options]\nmax-listing-size = 3\nmax-view-size = 0\n", [] {
         // 3 MiB is 3 << 20 = 3145728 bytes.
         EXPECT_EQ(mib_limit(settings.max_listing_size), 3u << 20);
         EXPECT_EQ(mib_limit(settings.max_view_size), 1u << 20);  // below 1 counts as 1
       }},
      {"[options]\ndebug = maybe\ntransfer-bell = 0\n", [] {
         // A value that is not a recognised boolean reads as 0.
         EXPECT_EQ(settings.debug, 0);
         EXPECT_EQ(settings.transfer_bell, 0);
       }},
      {"[options]\nauto-fetch-descriptions = no\n", [] {
         EXPECT_EQ(settings.auto_fetch_descriptions, 0);
         EXPECT_EQ(settings.descriptions_on, 0);
       }},
      {"[options]\nlog-transfers = no\nlog-transfers-name = /tmp/x.fls\n", [] {
         EXPECT_EQ(settings.log_transfers, 0);
         // With log-transfers off, the name given in the file is not taken and the value set
         // before the load survives.
         EXPECT_EQ(settings.log_transfers_name, "previous");
       }},
      {"[options]\nlog-transfers-name = /tmp/x.fls\n",
       [] { EXPECT_EQ(settings.log_transfers_name, "/tmp/x.fls"); }},
      {"[options]\ntext-viewer = \"less -R\", ignored\ndefault-download-path = /srv\n", [] {
         // A quoted value ends at its closing quote; the text after the comma is dropped.
         EXPECT_EQ(settings.text_viewer, "less -R");
         EXPECT_EQ(settings.default_download_path, "/srv");
       }},
      {"[network]\nanonymous-name = " + std::string(40, 'n') + "\ndefault-port = abc\n", [] {
         // 40 characters are cut to 31; a non-numeric port reads as 0, with no range fix applied
         // by the load.
         EXPECT_EQ(settings.anonymous_name, std::string(31, 'n'));
         EXPECT_EQ(settings.default_port, 0);
       }},
      {"[network]\nanonymous-password = " + std::string(70, 'p') + "\n", [] {
         // 70 characters are cut to 63.
         EXPECT_EQ(settings.anonymous_password, std::string(63, 'p'));
       }},
      {"[firewalling]\nuse-pasv-mode = ON\nfirewall-type = 3\nfirewall-host = fw\n"
       "firewall-login = " + std::string(40, 'l') + "\nfirewall-port = 1080\n",
       [] {
         // "ON" counts as on regardless of case.
         EXPECT_EQ(settings.use_pasv_mode, 1);
         EXPECT_EQ(settings.firewall_type, 3);
         EXPECT_EQ(settings.firewall_host, "fw");
         EXPECT_EQ(settings.firewall_login, std::string(31, 'l'));
         EXPECT_EQ(settings.firewall_port, 1080);
       }},
      // Keys belong to their own section only.
      {"[network]\ndebug = yes\n[options]\ndefault-port = 99\n", [] {
         EXPECT_EQ(settings.debug, 0);
         EXPECT_EQ(settings.default_port, 21);
       }},
  };
  for (const Case& c : cases) {
    // Labels any failure with the ini text of the case being run.
    SCOPED_TRACE(c.text);
    settings.log_transfers_name = "previous";
    settings.use_list_options = 0;
    ASSERT_EQ(load_text(c.text), SETTINGS_OK);
    // Set to 0 just before, so this proves the load itself sets it to 1.
    EXPECT_EQ(settings.use_list_options, 1);
    c.check();
  }
}

// The identity lookup fails here, yet a password in the file means nothing is derived and no
// warning is printed.
TEST_F(SettingsFile, GivenPasswordIsNotDerived) {
  ASSERT_EQ(load_text("[network]\nanonymous-password = a@b\n", no_identity), SETTINGS_OK);
  EXPECT_EQ(settings.anonymous_password, "a@b");
  EXPECT_EQ(err_.find("Warning"), std::string::npos);
}

TEST_F(SettingsFile, DerivedPasswordIsCut) {
  ASSERT_EQ(load_text("", long_identity), SETTINGS_OK);
  // 40 'u', then '@', then 22 'h' make the 63 characters kept.
  EXPECT_EQ(settings.anonymous_password, (std::string(40, 'u') + "@" + std::string(40, 'h')).substr(0, 63));
}

// The steps depend on order: no file at all, then a directory where the file should be, then an
// empty file with no identity, then no file again for load_settings().
TEST_F(SettingsFile, Failures) {
  EXPECT_EQ(load(), SETTINGS_UNREADABLE);
  EXPECT_EQ(err_, "loading " + ini_path() + "......\n" + msg(M_INI_UNREADABLE) + "\n");

  // A directory at the file's path is found but cannot be loaded, which gives SETTINGS_LOAD_FAILED
  // rather than SETTINGS_UNREADABLE.
  ASSERT_EQ(mkdir(ini_path().c_str(), 0700), 0);
  EXPECT_EQ(load(), SETTINGS_LOAD_FAILED);
  EXPECT_NE(err_.find(msg(M_FATAL_LOADING_TARN_INI)), std::string::npos);
  rmdir(ini_path().c_str());

  EXPECT_EQ(load_text("", no_identity), SETTINGS_NO_EMAIL);
  EXPECT_NE(err_.find("Failed to find your host or login name;\nplease edit " + ini_path() +
                      " and put valid e-mail address there.\nIt will be used for anonymous FTP logins."),
            std::string::npos);

  unlink(ini_path().c_str());
  // EXPECT_EXIT runs load_settings() in a child process, so its exit with status 1 does not end
  // the test run.
  EXPECT_EXIT(load_settings(), testing::ExitedWithCode(1), "");
}

// With no user file and a tarn.ini in the system directory, the load copies the shipped file byte
// for byte into the user directory with mode 0600 and reads it.
TEST_F(SettingsFile, FirstRunCopiesShippedSettings) {
  const std::string shipped = read_file(TARN_SOURCE_DIR "/etc/tarn.ini");
  ASSERT_FALSE(shipped.empty());
  write_file(system_dir + "/tarn.ini", shipped);

  ASSERT_EQ(load(), SETTINGS_OK);
  EXPECT_NE(err_.find("copied"), std::string::npos);
  // A fixed anonymous password: no start stops to say one was made up.
  EXPECT_EQ(err_.find("e-mail is not specified"), std::string::npos);
  EXPECT_EQ(read_file(ini_path()), shipped);
  struct stat st {};
  ASSERT_EQ(stat(ini_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The shipped file states every default but six: it asks servers for
  // TLS, turns passive mode on, sends a fixed anonymous password, sets the
  // times of uploads, keeps idle connections alive and moves batches over
  // four connections, while a file without the keys keeps plain FTP in
  // active mode over one connection, makes a password up, leaves the
  // server's times alone and sends no NOOPs.
  Settings shipped_values = expected_defaults();
  // Checks the defaults before changing them, so the six overrides are real differences from a
  // file without keys.
  EXPECT_EQ(shipped_values.use_pasv_mode, 0);
  EXPECT_EQ(shipped_values.preserve_upload_times, 0);
  EXPECT_EQ(shipped_values.parallel_transfers, 1);
  shipped_values.use_pasv_mode = 1;
  shipped_values.preserve_upload_times = 1;
  shipped_values.use_tls = "auto";
  shipped_values.anonymous_password = "anonymous@";
  shipped_values.keepalive = 60;
  shipped_values.parallel_transfers = 4;
  EXPECT_TRUE(settings == shipped_values);

  // The user's own file is never replaced.
  write_file(ini_path(), "[options]\ndebug = yes\n");
  ASSERT_EQ(load(), SETTINGS_OK);
  EXPECT_EQ(err_.find("copied"), std::string::npos);
  EXPECT_EQ(settings.debug, 1);
}

// Host name: the official name when non-null and non-empty, else the plain host name; login: the
// terminal login, else the account; 0 when either part is still unknown.
TEST(SettingsIdentity, ChoosesBestKnownNames) {
  struct Case {
    const char *host, *official, *login_name, *account;
    int result;
    const char* address;  // login@host when found
  };
  const std::vector<Case> cases = {
      {"box", "box.example.org", "ann", "acct", 1, "ann@box.example.org"},
      {"box", nullptr, "ann", nullptr, 1, "ann@box"},
      {"box", "", nullptr, "acct", 1, "acct@box"},
      {"box", "box.example.org", "", "", 0, ""},
      {"", nullptr, "ann", "acct", 0, ""},
      {nullptr, "box.example.org", "ann", nullptr, 1, "ann@box.example.org"},
  };
  for (const Case& c : cases) {
    std::string login, host;
    int result = choose_identity(c.host, c.official, c.login_name, c.account, login, host);
    EXPECT_EQ(result, c.result) << c.address;
    if (result) {
      EXPECT_EQ(login + "@" + host, c.address);
    }
  }
}

namespace {
// Each report is kept as "key=value lowest..highest", so the expected strings show both the value
// found and the range it missed.
std::vector<std::string> range_reports;
void record_range(const SettingRange& r, int value) {
  range_reports.push_back(std::string(r.key) + "=" + std::to_string(value) + " " +
                          std::to_string(r.lowest) + ".." + std::to_string(r.highest));
}
}  // namespace

// Each case must give exactly one report when out of range and none when in range; for example
// default-dir-mode 0 misses 1..2 and is replaced by the fallback 2, and INT_MIN is reported whole.
TEST(SettingRanges, OutOfRangeIsReportedAndReplaced) {
  const Settings saved = settings;
  struct Case {
    int Settings::*member;
    int value;
    const char* report;  // nullptr: in range, kept
    int after;
  };
  const std::vector<Case> cases = {
      {&Settings::default_sort, -4, nullptr, -4},
      {&Settings::default_sort, 5, "default-sort=5 -4..4", 1},
      {&Settings::default_local_sort, INT_MIN, "default-local-sort=-2147483648 -4..4", 1},
      {&Settings::default_dir_mode, 1, nullptr, 1},
      {&Settings::default_dir_mode, 0, "default-dir-mode=0 1..2", 2},
      {&Settings::default_port, 65535, nullptr, 65535},
      {&Settings::default_port, 0, "default-port=0 1..65535", 21},
      {&Settings::firewall_port, 70000, "firewall-port=70000 1..65535", 21},
      {&Settings::keepalive, -5, "keepalive=-5 0..86400", 0},
  };
  for (const Case& c : cases) {
    // Resets the members these cases change, and network_timeout, to the values the cases treat as
    // in range, so no value left by an earlier case can add a report.
    settings.default_sort = settings.default_local_sort = 1;
    settings.default_dir_mode = 2;
    settings.default_port = settings.firewall_port = 21;
    settings.network_timeout = 300;
    settings.keepalive = 0;
    // The pointer to member writes the case's value into the chosen field of the global settings.
    settings.*c.member = c.value;
    range_reports.clear();
    EXPECT_EQ(fix_setting_ranges(record_range), c.report ? 1 : 0) << c.value;
    EXPECT_EQ(range_reports, c.report ? std::vector<std::string>{c.report}
                                      : std::vector<std::string>{});
    EXPECT_EQ(settings.*c.member, c.after) << c.value;
  }
  settings = saved;
}

// Every wait on a server takes its seconds from here: 0 or less is no limit,
// which is the longest wait the clock can add without wrapping.
TEST(SettingRanges, NetworkTimeoutMeansOneLimitForEveryWait) {
  const Settings saved = settings;
  const struct {
    int setting, seconds;
  } cases[] = {
      {1, 1},           {2, 2},
      {300, 300},       {WAIT_SECONDS_MAX, WAIT_SECONDS_MAX},
      {INT_MAX, WAIT_SECONDS_MAX},
      {0, WAIT_SECONDS_MAX}, {-1, WAIT_SECONDS_MAX},
      {INT_MIN, WAIT_SECONDS_MAX},
  };
  for (const auto& c : cases) {
    settings.network_timeout = c.setting;
    EXPECT_EQ(network_timeout_seconds(), c.seconds) << c.setting;
  }
  settings = saved;
}

// A batch's connection reads the settings as they were when the batch
// began, while the user edits them on the main thread.
TEST(ThreadSettings, AConnectionReadsItsCopyWhileTheUserEditsTheSettings) {
  const Settings saved = settings;
  settings.network_timeout = 30;
  // A snapshot of the settings at 30 seconds, the value the connection thread must keep seeing.
  const auto copy = std::make_shared<const Settings>(settings);
  std::mutex lock;
  std::condition_variable changed;
  bool edited = false;
  int before = 0, after = 0;
  // The copy is installed inside the thread because use_settings_copy() acts only on the calling
  // thread; the wait makes the second read come after the edit.
  std::thread connection([&] {
    use_settings_copy(copy);
    before = network_timeout_seconds();
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return edited; });
    after = network_timeout_seconds();
  });
  {
    // The edit and the flag change under the lock the waiting thread holds, so its predicate
    // cannot miss the flag.
    const std::lock_guard<std::mutex> hold(lock);
    settings.network_timeout = 5;
    edited = true;
  }
  changed.notify_all();
  connection.join();
  EXPECT_EQ(before, 30);
  EXPECT_EQ(after, 30);
  // The main thread never installed a copy, so it sees the edit, and thread_settings() returns the
  // global itself.
  EXPECT_EQ(network_timeout_seconds(), 5);
  EXPECT_EQ(&thread_settings(), &settings);
  settings = saved;
}

// A batch uses 1 to PARALLEL_SESSIONS_MAX connections whatever is written.
TEST(SettingRanges, ParallelTransfersAreClampedToOneToSixteen) {
  const Settings saved = settings;
  const struct {
    int setting, sessions;
  } cases[] = {{1, 1}, {4, 4}, {16, 16}, {17, 16}, {INT_MAX, 16}, {0, 1}, {-3, 1}, {INT_MIN, 1}};
  for (const auto& c : cases) {
    settings.parallel_transfers = c.setting;
    EXPECT_EQ(parallel_sessions(), c.sessions) << c.setting;
  }
  settings = saved;
}
