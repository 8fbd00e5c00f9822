// The local panel's directory: reading the working directory into entries,
// and changing it to a typed path.
#include "panels/local_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "config/messages.h"
#include "core/app.h"
#include "panels/panel.h"
#include "panels/quick_search.h"
#include "ui/dialog.h"
#include "ui/format.h"
#include "util/pool.h"

LocalDir local_dir;

namespace {

constexpr int DRIVE_C = 2;  // the one drive of this system

// The working directory's absolute path, however long; empty when the
// system cannot give it (the directory was removed, for instance).
std::string working_path() {
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return "";
  std::string path = cwd;
  std::free(cwd);
  return path;
}

// Opens the working directory for reading, first moving to $HOME and then
// to "/" when it is gone or unreadable, so the panel never shows a place
// that is not there. Sets path to the directory opened (or the last tried).
DIR* open_working_dir(std::string& path) {
  const char* const places[] = {nullptr, std::getenv("HOME"), "/"};
  DIR* dir = nullptr;
  for (const char* place : places) {
    if (place != nullptr && (*place == '\0' || chdir(place) != 0)) continue;
    path = working_path();
    if (path.empty()) continue;
    dir = opendir(".");
    if (dir != nullptr) break;
  }
  if (path.empty()) path = "/";
  return dir;
}

void add_entry(LocalDir& dir, const char* name, const struct stat& st) {
  FileEntry e;
  e.index = static_cast<int>(dir.entries.size());
  e.name = dir.texts.emplace_back(name).c_str();
  e.ext_offset = ext_offset_of(e.name);
  const bool is_dir = S_ISDIR(st.st_mode);
  std::strcpy(e.rights, is_dir ? "drw-rw-rw-" : "-rw-rw-rw-");
  // Only regular files are opened for viewing or sending: a FIFO or a
  // device would block or never end.
  e.flags = is_dir ? FE_DIR : S_ISREG(st.st_mode) ? FE_FILE : 0;
  e.size = st.st_size;
  localtime_r(&st.st_mtime, &e.time);
  e.raw_line = dir.texts.emplace_back(local_raw_line(name, e.size, e.time, is_dir)).c_str();
  dir.entries.push_back(e);
}

// Every name but "." whose status can be read, links followed: a dangling
// link is left out.
void read_entries(LocalDir& dir, DIR* handle) {
  while (const dirent* d = readdir(handle)) {
    if (std::strcmp(d->d_name, ".") == 0) continue;
    struct stat st;
    if (stat(d->d_name, &st) != 0) continue;
    add_entry(dir, d->d_name, st);
  }
}

// The name of the entry of path that previous leads through, or empty
// when previous does not lie inside path.
std::string_view next_component(std::string_view previous, std::string_view path) {
  if (previous.substr(0, path.size()) != path) return {};
  std::string_view rest = previous.substr(path.size());
  if (!path.ends_with('/')) {
    if (!rest.starts_with('/')) return {};
    rest.remove_prefix(1);
  }
  return rest.substr(0, rest.find('/'));
}

}  // namespace

std::string local_raw_line(const char* name, std::int64_t size, const std::tm& time, bool dir) {
  const char* bar = msg(M_VBAR);
  const char* format = " %9ld %s %2d %3s %4d %s %02d:%02d %s %s";
  const int length = std::snprintf(nullptr, 0, format, static_cast<long>(size), bar, time.tm_mday,
                                   month_name(time.tm_mon), time.tm_year + 1900, bar, time.tm_hour,
                                   time.tm_min, bar, name);
  if (length <= 0) return "";
  std::string line(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(line.data(), line.size(), format, static_cast<long>(size), bar, time.tm_mday,
                month_name(time.tm_mon), time.tm_year + 1900, bar, time.tm_hour, time.tm_min, bar,
                name);
  line.pop_back();
  // A directory's size means nothing to the user: the column stays blank.
  if (dir) std::fill_n(line.begin(), std::min<std::size_t>(11, line.size()), ' ');
  return line;
}

void read_local_dir(const char* previous) {
  // Copied first: previous may point at the path about to be replaced.
  const std::string before = previous != nullptr ? previous : "";
  quick_search.clear();  // typed for the listing being replaced
  std::string path;
  DIR* handle = open_working_dir(path);
  if (path != local_dir.path) local_hscroll = 0;
  local_dir.path = pool_strdup(path);
  local_dir.entries.clear();
  local_dir.texts.clear();
  local_dir.totals.forget();
  local_dir.count = 0;
  local_dir.cursor = 0;
  local_dir.first = 0;
  if (handle == nullptr) return;
  read_entries(local_dir, handle);
  closedir(handle);
  local_dir.count = static_cast<int>(local_dir.entries.size());
  sort_local_dir();
  const std::string_view component = next_component(before, path);
  if (!component.empty()) locate_local_entry(std::string(component).c_str());
  local_dir.first = std::max(0, local_dir.cursor - (screen_rows - 5));
}

int local_drive(const char* text) {
  if (text[0] == '\0' || text[1] != ':') return -1;
  const char letter = text[0];
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  return DRIVE_C;
}

void change_local_dir(const char* text) {
  const int drive = local_drive(text);
  if (drive >= 0 && drive != DRIVE_C) {
    message_box(MB_ERROR, msg(M_CANT_ACCESS_DRIVE), text[0]);
    return;
  }
  const char* directory = drive >= 0 ? text + 2 : text;
  if (*directory != '\0' && chdir(directory) != 0)
    message_box(MB_ERROR, msg(M_DIRECTORY_DOESNT_EXIST), text);
}

void sort_local_dir() { sort_panel_dir(local_dir, local_sort, local_sort_dir); }

void locate_local_entry(const char* name) {
  if (locate_entry(local_dir, name) >= 0)
    local_dir.first = std::max(0, local_dir.cursor - (screen_rows - 5));
}

std::string name_after_delete(const LocalDir& dir) {
  const int count = entries_held(dir);
  const int cursor = dir.cursor;
  if (cursor < 0 || cursor >= count || count < 2) return "";
  return dir.entries[cursor + 1 < count ? cursor + 1 : cursor - 1].name;
}
