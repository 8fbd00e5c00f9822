// Names and creates temporary files for listings and viewed files.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/paths.h"
#include "util/text.h"

namespace {

int temp_counter = 0;  // only ever increases

std::string temp_dir() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr) dir = std::getenv("TMP");
  if (dir == nullptr) dir = std::getenv("TEMP");
  std::string result = dir == nullptr ? "" : dir;
  trim_right(result, " ");
  replace_char(result, '\\', '/');
  return result;
}

// The next candidate name; advances the counter.
std::string next_temp_name(const std::string& dir) {
  char name[32];
  std::snprintf(name, sizeof name, "tarn%04d.%03d", static_cast<int>(getpid() % 10000),
                temp_counter);
  temp_counter = temp_counter == INT_MAX ? 0 : temp_counter + 1;
  std::string path = dir;
  path_join(path, name);
  return path;
}

// So many existing names in a row means something else is wrong.
constexpr int kMaxCreateTries = 10000;

}  // namespace

std::string temp_name() {
  const std::string dir = temp_dir();
  struct stat info;
  for (;;) {
    std::string path = next_temp_name(dir);
    // A name that cannot be looked at is as good as free: the caller's
    // create then reports the real trouble instead of this loop spinning.
    if (lstat(path.c_str(), &info) != 0) return path;
  }
}

int temp_create(std::string& name) {
  const std::string dir = temp_dir();
  for (int tries = 0; tries < kMaxCreateTries; ++tries) {
    name = next_temp_name(dir);
    const int fd = open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  name.clear();
  return -1;
}
