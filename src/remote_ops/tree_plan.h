// Which cached directories a tree download visits and where their files
// land locally; pure functions over the directory cache.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "ftp/remote_dir.h"

struct TreeDir {
  int slot = 0;
  // Relative to the local panel's directory; empty for that directory.
  std::string local_dir;
  // Every component of local_dir may name a local directory; when not,
  // the directory is never made and its files are not fetched.
  bool safe = true;
  int files = 0;  // marked files in it; 0 for a marked empty directory
};

struct TreePlan {
  // Cache order; each holds a marked file or, when the tree is kept, is a
  // marked directory of it to be made even without files.
  std::vector<TreeDir> dirs;
  int files = 0;              // marked files in those directories
  std::uint64_t bytes = 0;
};

// keep: the directories contained in current, each mapped to its path
// under current; otherwise every cached directory, all mapped to the local
// panel's directory. slots: how many of cache are in use.
TreePlan plan_tree(const std::vector<RemoteDir>& cache, int slots, const char* current, int keep);

// What follows dir and "/" in path, which dir contains ("" when equal).
std::string relative_path(const char* dir, const char* path);
// path without its last component: "/" for a directory under the root.
std::string parent_path(const std::string& path);

// The entry that stands for the directory path in its parent: in the first
// cached directory (from slot 1) whose path is the parent, the first entry
// named exactly as path's last component; null when none is cached.
const FileEntry* entry_in_parent(const std::vector<RemoteDir>& cache, int slots,
                                 const std::string& path);
// Unmarks that entry.
void unmark_in_parent(std::vector<RemoteDir>& cache, int slots, const std::string& path);

// Names already used in one flat download: a second file of the same name
// must not resume onto or overwrite the first.
class NameClaims {
 public:
  // 1 when name is free (and is now taken), 0 when taken before.
  int claim(const char* name);

 private:
  std::unordered_set<std::string> names_;
};
