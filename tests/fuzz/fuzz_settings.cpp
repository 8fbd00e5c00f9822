// The INI reader with the settings table: the input is written as the user's
// tarn.ini and read as at start-up (without the exit of load_settings()).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "core/app.h"
#include "core/keymap.h"
#include "fuzz_support.h"
#include "util/paths.h"

namespace {

int fixed_identity(std::string& login, std::string& host) {
  login = "fuzz";
  host = "example.org";
  return 1;
}

std::string ini_path;
int quiet_fd = -1;

// read_settings() reports on stderr; libFuzzer's own lines stay readable.
struct QuietStderr {
  int saved = dup(STDERR_FILENO);
  QuietStderr() { dup2(quiet_fd, STDERR_FILENO); }
  ~QuietStderr() {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
};

void remove_scratch() {
  unlink(ini_path.c_str());
  rmdir(user_dir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tarn_fuzz_settings_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  user_dir = pattern;
  system_dir = pattern;  // no shipped template is copied in
  ini_path = user_dir;
  path_join(ini_path, "tarn.ini");
  std::atexit(remove_scratch);
  quiet_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  set_key_section_reader(read_key_section);
  // Unknown key names wait for a line on standard input: give them none.
  if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(ini_path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
  int result;
  {
    QuietStderr quiet;
    result = read_settings(fixed_identity);
  }
  FUZZ_CHECK(result == SETTINGS_OK || result == SETTINGS_LOAD_FAILED);
  // Texts are cut to the length their users allow.
  FUZZ_CHECK(settings.anonymous_name.size() <= 31);
  FUZZ_CHECK(settings.anonymous_password.size() <= 63);
  FUZZ_CHECK(settings.firewall_host.size() <= 63);
  FUZZ_CHECK(settings.firewall_login.size() <= 31 && settings.firewall_password.size() <= 31);
  FUZZ_CHECK(settings.text_viewer.size() <= 255 && settings.text_editor.size() <= 255);
  FUZZ_CHECK(settings.default_download_path.size() <= 255);
  FUZZ_CHECK(settings.bookmarks_file.size() <= 255);
  return 0;
}
