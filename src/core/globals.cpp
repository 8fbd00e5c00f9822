// Process-wide values of the run, the start-up stop and the program's paths.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/display.h"
#include "util/paths.h"

int screen_rows = 25, screen_cols = 80;
int interactive = 1;
Cell blank_cell = {' ', 0x07};
int tab_width = 8;
int display_mode = DM_CONTROL;

namespace {
// HOME may be at most PATH_LIMIT - 6 characters long; home_user_dir and setup_paths both apply
// this bound.
constexpr size_t PATH_LIMIT = 8191;

// A directory counts as usable when access() says the process may search it (execute permission).
bool searchable(const std::string& dir) {
  return access(dir.c_str(), X_OK) == 0;
}
}  // namespace

[[noreturn]] void fatal_startup(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::exit(1);
}

std::string home_user_dir() {
  const char* home = std::getenv("HOME");
  // Gives an empty string when HOME is unset or too long; setup_paths checks both conditions first
  // and stops with a message instead.
  if (!home || std::strlen(home) > PATH_LIMIT - 6) return "";
  std::string dir = home;
  path_join(dir, ".tarn");
  return dir;
}

// The first searchable installed location wins; otherwise the user's own directory also serves as
// the system one.
std::string choose_system_dir(const std::string& user) {
  if (searchable("/usr/lib/tarn")) return "/usr/lib/tarn";
  if (searchable("/usr/local/lib/tarn")) return "/usr/local/lib/tarn";
  return user;
}

void setup_paths() {
  const char* home = std::getenv("HOME");
  if (!home) fatal_startup("HOME variable is not set, aborting\n\n");
  if (std::strlen(home) > PATH_LIMIT - 6)
    fatal_startup("HOME variable is too long (more than %zu characters), aborting\n\n",
                  PATH_LIMIT - 6);
  std::string dir = home_user_dir();
  // A failed mkdir is fatal only if the directory is still not searchable afterwards, for example
  // when it already existed.
  if (!searchable(dir) && mkdir(dir.c_str(), 0700) != 0 && !searchable(dir))
    fatal_startup("\nCannot create directory `%s'\n\n", dir.c_str());
  user_dir = dir;
  system_dir = choose_system_dir(user_dir);
}
