// Planning a tree download over the directory cache.
#include "remote_ops/tree_plan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "panels/marked_count.h"
#include "remote_ops/batch_progress.h"
#include "util/paths.h"
#include "util/saturate.h"

namespace {

// Every "/"-separated component of a relative path may name a local entry.
bool safe_components(const std::string& relative) {
  // An empty relative path, which is the panel's own directory, has no component and passes; a
  // doubled slash as in "a//b" hands an empty component to is_safe_local_name.
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (!is_safe_local_name(std::string_view(relative).substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// Keeps the slot count within the vector: 9 on a six-slot cache gives 6, and a negative count
// gives 0.
int used_slots(const std::vector<RemoteDir>& cache, int slots) {
  return std::clamp(slots, 0, static_cast<int>(cache.size()));
}

struct Place {
  // A slot of -1 means no entry was found, which the callers test before indexing.
  int slot = -1, index = -1;
};

// Where the entry standing for the directory path is in its parent.
Place locate_in_parent(const std::vector<RemoteDir>& cache, int slots, const std::string& path) {
  const std::string parent = parent_path(path);
  // For "/pub/a" rfind gives 4 and the name is "a"; without any slash npos + 1 wraps to 0 and the
  // name is the whole path.
  const std::string name = path.substr(path.rfind('/') + 1);
  const int n = used_slots(cache, slots);
  // Starts at slot 1, so slot 0 is never searched; the first cached listing of the parent wins
  // even if a later slot holds another.
  for (int slot = 1; slot < n; slot++) {
    const RemoteDir& dir = cache[slot];
    if (parent != dir.path) continue;
    const int held = entries_held(dir);
    for (int i = 0; i < held; i++)
      if (name == dir.entries[i].name) return Place{slot, i};
  }
  return Place{};
}

// A listing holding only "." and "..", or nothing at all, counts as empty.
bool is_empty(const RemoteDir& dir) {
  const int held = entries_held(dir);
  for (int i = 0; i < held; i++) {
    const std::string_view name = dir.entries[i].name;
    if (name != "." && name != "..") return false;
  }
  return true;
}

// An empty directory of a kept tree is made when it was marked itself:
// nothing else would make it (a directory with subdirectories is made as
// their parent).
bool marked_empty_dir(const std::vector<RemoteDir>& cache, int slots, const char* current,
                      const RemoteDir& dir) {
  // The panel's own directory is left out: its local directory is the panel's, so there is nothing
  // to make.
  if (std::strcmp(current, dir.path) == 0 || !is_empty(dir)) return false;
  const FileEntry* entry = entry_in_parent(cache, slots, dir.path);
  // Both flags are required, so a marked file that merely shares the directory's name does not
  // count.
  return entry != nullptr && (entry->flags & FE_MARKED) && (entry->flags & FE_DIR);
}

}  // namespace

std::string relative_path(const char* dir, const char* path) {
  // For "/pub" and "/pub/a/b" skip is 5 and the result is "a/b"; for the root only its one slash
  // is skipped. When path is no longer than skip, the result is empty.
  const std::size_t skip = std::strcmp(dir, "/") == 0 ? 1 : std::strlen(dir) + 1;
  return std::strlen(path) > skip ? std::string(path + skip) : std::string();
}

std::string parent_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // No slash, or only the leading one, makes the root the parent: "/pub" and "/" both give "/".
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

TreePlan plan_tree(const std::vector<RemoteDir>& cache, int slots, const char* current, int keep) {
  TreePlan plan;
  const int n = used_slots(cache, slots);
  for (int slot = 0; slot < n; slot++) {
    const RemoteDir& dir = cache[slot];
    // A kept tree takes only directories inside current; a flat download takes every cached
    // directory.
    if (keep && !dir_contains(current, dir.path)) continue;
    const MarkedFiles marked = marked_files(dir);
    // Without a marked file a directory joins only when the tree is kept and it is a marked empty
    // directory.
    if (marked.files == 0 && !(keep && marked_empty_dir(cache, n, current, dir))) continue;
    TreeDir step;
    step.slot = slot;
    step.files = marked.files;
    if (keep) {
      step.local_dir = relative_path(current, dir.path);
      step.safe = safe_components(step.local_dir);
    }
    plan.dirs.push_back(step);
    plan.files = sat_add(plan.files, marked.files);
    plan.bytes = sat_add(plan.bytes, marked.bytes);
  }
  return plan;
}

const FileEntry* entry_in_parent(const std::vector<RemoteDir>& cache, int slots,
                                 const std::string& path) {
  const Place place = locate_in_parent(cache, slots, path);
  return place.slot < 0 ? nullptr : &cache[place.slot].entries[place.index];
}

void unmark_in_parent(std::vector<RemoteDir>& cache, int slots, const std::string& path) {
  const Place place = locate_in_parent(cache, slots, path);
  if (place.slot < 0) return;
  cache[place.slot].entries[place.index].flags &= ~FE_MARKED;
  cache[place.slot].totals.forget();  // the status line counts marked directories
}

// insert reports whether the name was new; comparison is exact, so names differing only in case
// are both free.
int NameClaims::claim(const char* name) { return names_.insert(name).second ? 1 : 0; }
