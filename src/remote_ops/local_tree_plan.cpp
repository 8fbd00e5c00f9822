// The walk of a local tree for an upload. Every step goes through the
// directory's own descriptor with links taken as links, so a directory
// swapped for a link while the walk runs is refused, not followed.
#include "remote_ops/local_tree_plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/messages.h"
#include "transfer/dircache.h"
#include "transfer/local_name.h"
#include "util/paths.h"
#include "util/saturate.h"

namespace {

constexpr int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string joined(std::string dir, const std::string& name) {
  path_join(dir, name);
  return dir;
}

class TreeWalk {
 public:
  LocalTreePlan plan;

  // The marked entries of the directory open as base: its files first, so
  // that they go together, then each marked directory's tree.
  void walk_marked(int base, const std::vector<std::string>& marked) {
    std::vector<int> dirs;
    for (std::size_t i = 0; i < marked.size(); i++)
      if (take(base, marked[i], -1, static_cast<int>(i))) dirs.push_back(static_cast<int>(i));
    for (const int i : dirs) enter(base, marked[static_cast<std::size_t>(i)], -1, 1, i);
  }

  void skip(const std::string& path, LocalSkip why, int top, int error = 0) {
    plan.skipped.push_back(LocalTreeSkip{path, why, error, top});
  }

 private:
  const std::string& path_of(int dir) const {
    static const std::string walked;
    return dir < 0 ? walked : plan.dirs[static_cast<std::size_t>(dir)].path;
  }

  // One more entry, unless the walk has taken all it may.
  bool counted(const std::string& path, int top) {
    if (cut_) return false;
    if (++entries_ <= LOCAL_TREE_ENTRIES_MAX) return true;
    cut_ = true;
    skip(path, LocalSkip::TOO_MANY, top);
    return false;
  }

  // Files into the plan, the rest skipped; true for a directory to enter.
  bool take(int dir_fd, const std::string& name, int dir, int top) {
    const std::string path = joined(path_of(dir), name);
    if (!counted(path, top)) return false;
    struct stat st{};
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      skip(path, LocalSkip::UNREADABLE, top, errno);
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      skip(path, LocalSkip::LINK, top);
    } else if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
      skip(path, LocalSkip::SPECIAL, top);
    } else if (!is_safe_local_name(name)) {
      skip(path, LocalSkip::NAME, top);
    } else if (S_ISDIR(st.st_mode)) {
      return true;
    } else {
      plan.files.push_back(LocalTreeFile{dir, path_of(dir), name, st.st_size, st.st_mtime, top});
      plan.bytes = add_size(plan.bytes, st.st_size);
    }
    return false;
  }

  // The directory name in the one open as parent_fd, and its tree.
  void enter(int parent_fd, const std::string& name, int parent, int depth, int top) {
    const std::string path = joined(path_of(parent), name);
    if (depth > WALK_DEPTH_MAX) {
      skip(path, LocalSkip::TOO_DEEP, top);
      return;
    }
    const int fd = openat(parent_fd, name.c_str(), DIR_FLAGS);
    if (fd < 0) {
      skip(path, LocalSkip::UNREADABLE, top, errno);
      return;
    }
    plan.dirs.push_back(LocalTreeDir{path, parent, top});
    walk(fd, static_cast<int>(plan.dirs.size()) - 1, depth, top);
    close(fd);
  }

  void walk(int fd, int dir, int depth, int top) {
    std::vector<std::string> names;
    if (const int error = read_names(fd, names); error != 0) skip(path_of(dir), LocalSkip::UNREADABLE, top, error);
    std::vector<std::string> subdirs;
    for (const std::string& name : names)
      if (take(fd, name, dir, top)) subdirs.push_back(name);
    for (const std::string& name : subdirs) enter(fd, name, dir, depth + 1, top);
  }

  // The names in the directory open as fd, by byte order; 0 or an errno.
  static int read_names(int fd, std::vector<std::string>& names) {
    const int own = dup(fd);
    DIR* dir = own >= 0 ? fdopendir(own) : nullptr;
    if (dir == nullptr) {
      const int error = errno;
      if (own >= 0) close(own);
      return error;
    }
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.emplace_back(entry->d_name);
      errno = 0;
    }
    const int error = errno;
    closedir(dir);
    std::sort(names.begin(), names.end());
    return error;
  }

  int entries_ = 0;
  bool cut_ = false;
};

}  // namespace

LocalTreePlan plan_local_tree(const std::string& base, const std::vector<std::string>& marked) {
  TreeWalk walk;
  const int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    for (std::size_t i = 0; i < marked.size(); i++)
      walk.skip(marked[i], LocalSkip::UNREADABLE, static_cast<int>(i), error);
    return walk.plan;
  }
  walk.walk_marked(fd, marked);
  close(fd);
  return walk.plan;
}

std::string local_skip_reason(const LocalTreeSkip& skip) {
  char text[512];
  switch (skip.why) {
    case LocalSkip::LINK: return msg(M_TREE_SKIP_LINK);
    case LocalSkip::SPECIAL: return msg(M_TREE_SKIP_SPECIAL);
    case LocalSkip::NAME: return local_name_refusal(skip.path.substr(skip.path.rfind('/') + 1));
    case LocalSkip::UNREADABLE:
      std::snprintf(text, sizeof text, msg(M_TREE_SKIP_UNREADABLE), std::strerror(skip.error));
      return text;
    case LocalSkip::TOO_DEEP:
      std::snprintf(text, sizeof text, msg(M_TREE_SKIP_TOO_DEEP), WALK_DEPTH_MAX);
      return text;
    case LocalSkip::TOO_MANY:
      std::snprintf(text, sizeof text, msg(M_TREE_SKIP_TOO_MANY), LOCAL_TREE_ENTRIES_MAX);
      return text;
  }
  return {};
}
