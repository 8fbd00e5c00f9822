/*
 * Tests dir_contains on path prefixes, and count_marked over a filled session cache, both for the
 * whole cache and below the shown directory, including byte sums past 32 bits and held at the
 * 64-bit maximum.
 */
#include "core/marks.h"

#include <gtest/gtest.h>

#include "ftp/remote_dir_test_util.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"

namespace {
// Builds a listing with one entry per flag and size pair and adds it to the session cache.
void add_slot(const char* path, std::vector<std::pair<int, std::int64_t>> entries) {
  RemoteDir dir;
  dir.path = path;
  for (auto [flags, size] : entries) dir.entries.push_back(entry_of(flags, size));
  dir.count = static_cast<int>(dir.entries.size());
  site.cache.add(dir);
}
}  // namespace

TEST(Marks, DirContains) {
  struct Case {
    const char* dir;
    const char* path;
    int expect;
  };
  // A directory contains itself and anything below it after a slash; matching is case-sensitive,
  // and a relative path is in none.
  const Case cases[] = {
      {"/pub", "/pub", 1},     {"/pub", "/pub/x", 1}, {"/pub", "/public", 0},
      {"/pub", "/PUB", 0},     {"/", "/anything", 1}, {"/", "/", 1},
      {"/pub/x", "/pub", 0},   {"/", "relative", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(dir_contains(c.dir, c.path), c.expect) << c.dir << " " << c.path;
}

TEST(Marks, CountMarkedOverTheCache) {
  site = Session{};
  EXPECT_EQ(count_marked(0).files, 0);  // no site set up
  site.set_up = 1;
  const int file = FE_FILE, marked = FE_FILE | FE_MARKED, marked_dir = FE_DIR | FE_MARKED;
  add_slot("/", {{marked, 1}});
  add_slot("/pub", {{marked, 100}, {file, 7}, {marked_dir, 50}});
  add_slot("/pub/x", {{marked, 20}, {marked, 3}});
  add_slot("/public", {{marked, 1000}});
  add_slot("/empty", {{marked_dir, 5}});
  site.cache.show(1);

  // All slots give 1+100+20+3+1000 = 1124 bytes over five marked files; the unmarked 7 and the
  // marked directory entries add no bytes.
  MarkedCount all = count_marked(0);
  EXPECT_EQ(all.files, 5);
  EXPECT_EQ(all.dirs, 4);
  EXPECT_EQ(all.bytes, 1124u);

  // Only /pub and /pub/x count here: 100+20+3 = 123; /public shares the text prefix but is not
  // below /pub.
  MarkedCount below = count_marked(1);
  EXPECT_EQ(below.files, 3);
  EXPECT_EQ(below.dirs, 2);
  EXPECT_EQ(below.bytes, 123u);

  // Sizes add up past 32 bits, and stop at the largest value past 64.
  add_slot("/big", {{marked, 0xFFFFFFFFLL}, {marked, 2}});
  EXPECT_EQ(count_marked(0).bytes, 1124u + 0xFFFFFFFFull + 2);
  add_slot("/huge", {{marked, INT64_MAX}, {marked, INT64_MAX}, {marked, INT64_MAX}});
  // Three INT64_MAX sizes overflow 64 bits, so the sum is held at UINT64_MAX.
  EXPECT_EQ(count_marked(0).bytes, UINT64_MAX);
  // Resets the global session so that other tests start empty.
  site = Session{};
}
