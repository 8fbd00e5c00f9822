/*
 * Tests the tree planning functions over small hand-built caches: which cached directories a kept
 * or flat download visits and the local directory each maps to, the file and byte totals,
 * detection of unsafe components, parent and relative paths, unmarking a directory's entry in its
 * parent, and the claims of flat names. Every cache built here has a placeholder in slot 0, which
 * the parent search skips.
 */
#include "ftp/remote_dir_test_util.h"
#include "remote_ops/tree_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shorthands for a plain file, a marked file and a marked directory.
constexpr int FILE_ = FE_FILE, MARKED = FE_FILE | FE_MARKED, MARKED_DIR = FE_DIR | FE_MARKED;

struct Row {
  const char* name;
  int flags;
  std::int64_t size;
};

// Each listing's count is set to its number of rows, so every row is held.
std::vector<RemoteDir> cache_of(std::vector<std::pair<const char*, std::vector<Row>>> dirs) {
  std::vector<RemoteDir> cache(1);  // slot 0: the placeholder
  cache[0].path = "not connected";
  for (auto& [path, rows] : dirs) {
    RemoteDir dir;
    dir.path = path;
    for (const Row& row : rows) dir.entries.push_back(entry_of(row.flags, row.size, row.name));
    dir.count = static_cast<int>(dir.entries.size());
    cache.push_back(dir);
  }
  return cache;
}

// slot -> local directory, for the directories taking part.
std::vector<std::pair<std::string, std::string>> mapping(const TreePlan& plan,
                                                         const std::vector<RemoteDir>& cache) {
  std::vector<std::pair<std::string, std::string>> out;
  // Pairs each visited directory's remote path with its local directory, in plan order.
  for (const TreeDir& d : plan.dirs) out.emplace_back(cache[d.slot].path, d.local_dir);
  return out;
}

using Mapping = std::vector<std::pair<std::string, std::string>>;

// Slots run "/" 1, "/pub" 2, "/pub/a" 3, "/pub/a/b" 4, "/public" 5. Marked directory entries stand
// for subdirectories, "/pub/a" holds only an unmarked file, and "/public" shares the "/pub" prefix
// without being below it.
std::vector<RemoteDir> sample_cache() {
  return cache_of({
      {"/", {{"pub", MARKED_DIR, 0}, {"top.txt", MARKED, 1}}},
      {"/pub", {{"..", FE_DIR, 0}, {"a", MARKED_DIR, 0}, {"p.txt", MARKED, 10}}},
      {"/pub/a", {{"..", FE_DIR, 0}, {"b", MARKED_DIR, 0}, {"keep", FILE_, 99}}},
      {"/pub/a/b", {{"..", FE_DIR, 0}, {"deep.bin", MARKED, 200}, {"x", MARKED, 3}}},
      {"/public", {{"..", FE_DIR, 0}, {"near.txt", MARKED, 5000}}},
  });
}

}  // namespace

TEST(TreePlan, MapsCachedDirectoriesToLocalOnes) {
  const std::vector<RemoteDir> cache = sample_cache();
  const int slots = static_cast<int>(cache.size());
  struct Case {
    const char* current;
    int keep;
    Mapping expect;
  };
  // "/pub/a" is absent from every case: it has no marked file and is not empty, since it lists "b"
  // and "keep".
  const Case cases[] = {
      // /pub/a holds no marked file, /public is not below /pub.
      {"/pub", 1, {{"/pub", ""}, {"/pub/a/b", "a/b"}}},
      {"/", 1, {{"/", ""}, {"/pub", "pub"}, {"/pub/a/b", "pub/a/b"}, {"/public", "public"}}},
      {"/pub/a/b", 1, {{"/pub/a/b", ""}}},
      // Flat: every cached directory, wherever the panel is.
      {"/pub/a/b", 0, {{"/", ""}, {"/pub", ""}, {"/pub/a/b", ""}, {"/public", ""}}},
  };
  for (const Case& c : cases) {
    const TreePlan plan = plan_tree(cache, slots, c.current, c.keep);
    EXPECT_EQ(mapping(plan, cache), c.expect) << c.current << " keep " << c.keep;
  }
}

TEST(TreePlan, TotalsCountOnlyMarkedFiles) {
  std::vector<RemoteDir> cache = sample_cache();
  // A marked link or directory is no file to fetch.
  cache[2].entries.push_back(FileEntry{});
  cache[2].entries.back().name = "link";
  cache[2].entries.back().flags = FE_LINK | FE_MARKED;
  cache[2].entries.back().size = 7000;
  // The count must grow too, or the added entry would not be held.
  cache[2].count++;
  const int slots = static_cast<int>(cache.size());
  struct Case {
    const char* current;
    int keep, files;
    std::uint64_t bytes;
  };
  // Kept under "/pub": p.txt 10, deep.bin 200 and x 3 give 3 files and 213 bytes. Under "/",
  // top.txt 1 and near.txt 5000 bring it to 5 and 5214. The link's 7000 never counts, and
  // "/nowhere" contains no cached directory.
  const Case cases[] = {
      {"/pub", 1, 3, 213}, {"/", 1, 5, 5214}, {"/public", 1, 1, 5000}, {"/pub", 0, 5, 5214},
      {"/nowhere", 1, 0, 0},
  };
  for (const Case& c : cases) {
    const TreePlan plan = plan_tree(cache, slots, c.current, c.keep);
    EXPECT_EQ(plan.files, c.files) << c.current;
    EXPECT_EQ(plan.bytes, c.bytes) << c.current;
  }
  // Slots past the count in use are not looked at.
  EXPECT_EQ(plan_tree(cache, 3, "/", 1).files, 2);
}

TEST(TreePlan, UnsafeDirectoryNamesAreNeverMade) {
  // Control characters make a component unsafe while a space does not; the last case fails on its
  // deeper component even though its parent is safe.
  const std::vector<RemoteDir> cache = cache_of({
      {"/pub", {{"f", MARKED, 1}}},
      {"/pub/ok dir", {{"f", MARKED, 1}}},
      {"/pub/bad\r\nname", {{"f", MARKED, 1}}},
      {"/pub/ok dir/x\ny", {{"f", MARKED, 1}}},
  });
  // All four hold a marked file, so all appear in cache order and differ only in safe.
  const TreePlan plan = plan_tree(cache, static_cast<int>(cache.size()), "/pub", 1);
  ASSERT_EQ(plan.dirs.size(), 4u);
  EXPECT_TRUE(plan.dirs[0].safe);
  EXPECT_TRUE(plan.dirs[1].safe);
  EXPECT_FALSE(plan.dirs[2].safe);
  EXPECT_FALSE(plan.dirs[3].safe);
}

TEST(TreePlan, ParentPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"/pub/a/b", "/pub/a"}, {"/pub", "/"}, {"/", "/"}, {"c:/x/y", "c:/x"},
  };
  // "c:/x/y" shows that only the last slash matters; a drive prefix gets no special treatment.
  for (auto [path, parent] : cases) EXPECT_EQ(parent_path(path), parent) << path;
  EXPECT_EQ(relative_path("/pub", "/pub/a/b"), "a/b");
  EXPECT_EQ(relative_path("/", "/pub"), "pub");
  EXPECT_EQ(relative_path("/pub", "/pub"), "");
  // Equal paths give an empty result, the root included.
  EXPECT_EQ(relative_path("/", "/"), "");
}

TEST(TreePlan, UnmarksTheDirectoryInItsParent) {
  std::vector<RemoteDir> cache = sample_cache();
  // A second listing of /pub/a later in the cache is not the first one.
  cache.push_back(cache[3]);
  const int slots = static_cast<int>(cache.size());
  // The parent of "/pub/a/b" is "/pub/a", first found in slot 3, where "b" is entry 1; the copy at
  // the end keeps its mark.
  unmark_in_parent(cache, slots, "/pub/a/b");
  EXPECT_FALSE(cache[3].entries[1].flags & FE_MARKED);
  EXPECT_TRUE(cache.back().entries[1].flags & FE_MARKED);
  // The parent of "/pub" is "/" in slot 1, where "pub" is entry 0.
  unmark_in_parent(cache, slots, "/pub");
  EXPECT_FALSE(cache[1].entries[0].flags & FE_MARKED);
  // Exact names only; an unknown parent changes nothing.
  unmark_in_parent(cache, slots, "/PUB/A");
  unmark_in_parent(cache, slots, "/elsewhere/a");
  // cache[2] is "/pub"; its entry "a" must still be marked after two calls that match nothing.
  EXPECT_TRUE(cache[2].entries[1].flags & FE_MARKED);
}

TEST(TreePlan, FlatNamesAreClaimedOnce) {
  // Claims are case-sensitive, and a name stays taken after its first claim.
  NameClaims claims;
  EXPECT_EQ(claims.claim("readme"), 1);
  EXPECT_EQ(claims.claim("README"), 1);
  EXPECT_EQ(claims.claim("readme"), 0);
  EXPECT_EQ(claims.claim("readme"), 0);
}

TEST(TreePlan, MarkedEmptyDirectoriesOfAKeptTreeAreMade) {
  // "empty" is marked and "unmarked" is not; both listings hold only "..", so both count as empty.
  const std::vector<RemoteDir> cache = cache_of({
      {"/pub", {{"..", FE_DIR, 0}, {"empty", MARKED_DIR, 0}, {"unmarked", FE_DIR, 0}, {"f", MARKED, 4}}},
      {"/pub/empty", {{"..", FE_DIR, 0}}},
      {"/pub/unmarked", {{"..", FE_DIR, 0}}},
  });
  const int slots = static_cast<int>(cache.size());
  const TreePlan kept = plan_tree(cache, slots, "/pub", 1);
  // Only the marked empty directory joins besides "/pub", with files 0, and it adds nothing to the
  // file total.
  EXPECT_EQ(mapping(kept, cache), (Mapping{{"/pub", ""}, {"/pub/empty", "empty"}}));
  ASSERT_EQ(kept.dirs.size(), 2u);
  EXPECT_EQ(kept.dirs[0].files, 1);
  EXPECT_EQ(kept.dirs[1].files, 0);
  EXPECT_EQ(kept.files, 1);
  // Flat: no directory is made; from inside it the directory is the panel's own.
  EXPECT_EQ(mapping(plan_tree(cache, slots, "/pub", 0), cache), (Mapping{{"/pub", ""}}));
  // From inside "/pub/empty" that directory is the panel's own, so it is not made and the plan
  // stays empty.
  EXPECT_EQ(mapping(plan_tree(cache, slots, "/pub/empty", 1), cache), Mapping{});
}
