#include "transfer/dircache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/screen_observer.h"
#include "term/key_codes.h"
#include "term/screen.h"
#include "transfer/listing.h"
#include "ui/test_ui.h"
#include "util/scratch_dir_test_util.h"

class LoadFile : public ScratchDirTest {};

TEST_F(LoadFile, ReadsWholeFilesAndRefusesMissingOnes) {
  const std::vector<std::string> contents = {
      "", "one line\n", std::string("nul\0inside", 10), std::string(100000, 'x')};
  for (const std::string& data : contents) {
    const std::string name = dir_ + "/f";
    std::ofstream(name, std::ios::binary | std::ios::trunc) << data;
    std::string got = "old";
    EXPECT_EQ(load_file(name.c_str(), got), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(got, data);
    // At most the given number of bytes, however large the file.
    const std::int64_t most = 5;
    const auto start = static_cast<std::int64_t>(std::min<std::size_t>(data.size(), 5));
    EXPECT_EQ(load_file(name.c_str(), got, most), start);
    EXPECT_EQ(got, data.substr(0, 5));
  }
  std::string got;
  EXPECT_EQ(load_file((dir_ + "/missing").c_str(), got), -1);
  EXPECT_EQ(load_file(dir_.c_str(), got), -1);  // a directory cannot be read
}

// A walk that would need a slot of a full cache stops with a message
// instead of ending the program; nothing is asked of the server.
class FullCacheWalk : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    set_message(M_CACHE_FULL, "\n Congratulations! \n You have travelled %d directories.");
    set_message(M_CACHE_FULL_END, "ended: %d directories at most\n");
  }

  static void fill_cache() {
    site = Session{};
    site.observer = &screen_observer();
    site.set_up = 1;
    site.cache.reset("");
    while (site.cache.add(RemoteDir{}) > 0) {
    }
    site.cache.show(1);
    site.cache.slot(1).path = "/pub";
  }

  // Screen shown, and whether it was given back by the time the process ends.
  static void report_box() {
    for (int row = 0; row < screen_rows; row++)
      if (row_text(row, 0, screen_cols).find("travelled 8191") != std::string::npos) {
        std::fputs("box shown\n", stderr);
        return;
      }
  }
  static void report_screen() { std::fputs(screen_is_open() ? "screen open\n" : "screen closed\n", stderr); }
};

TEST_F(FullCacheWalk, StopsBeforeEnteringAnUncachedDirectory) {
  const Session saved = site;
  fill_cache();
  std::string seen;
  before_key = [&seen] {
    for (int row = 0; row < screen_rows; row++) seen += row_text(row, 0, screen_cols);
  };
  script({KC_ENTER});
  EXPECT_EQ(walk_tree(site, "new"), FTP_FAILED);
  EXPECT_NE(seen.find("Congratulations!"), std::string::npos) << seen;
  EXPECT_EQ(site.cache.current_slot(), 1);
  EXPECT_EQ(site.connected, 0);
  site = saved;
}

// A listing with no slot left ends the run: the box first, then the screen
// given back and the reason on standard error, without the usage text.
TEST_F(FullCacheWalk, AListingWithNoSlotLeftEndsTheRunWithItsOwnText) {
  const Session saved = site;
  fill_cache();
  before_key = report_box;
  script({KC_ENTER});
  EXPECT_EXIT(
      {
        std::atexit(report_screen);
        parse_listing(site, SK_UNIX, "", -1, "/new");
      },
      ::testing::ExitedWithCode(1), "^box shown\nended: 8191 directories at most\nscreen closed\n");
  site = saved;
}

// The cache's slots: the placeholder first, new slots after the last, found
// by path; a reread and a reset give the old listings' memory back.
class DirCacheSlots : public UiTest {};

TEST_F(DirCacheSlots, FindTakeRereadAndReset) {
  const Session saved = site;
  site = Session{};
  DirCache& cache = site.cache;
  EXPECT_TRUE(cache.empty());
  cache.reset("placeholder");
  EXPECT_EQ(cache.count(), 1);
  EXPECT_FALSE(cache.entered());
  EXPECT_STREQ(cache.current().path, "placeholder");

  const std::string listing = "-rw-r--r-- 1 u g 5 Jan  1  2020 a.txt\r\n";
  for (const char* path : {"/pub", "/pub/x"}) {
    ASSERT_EQ(parse_listing(site, SK_UNIX, listing, -1, path), 0);
    cache.current().path = keep_text(cache.current(), path);
  }
  struct Case {
    const char* path;
    int slot;
  };
  for (const Case& c : {Case{"/pub", 1}, Case{"/pub/x", 2}, Case{"/pub/", 0}, Case{"placeholder", 0}})
    EXPECT_EQ(cache.find(c.path), c.slot) << c.path;
  EXPECT_EQ(cache.current_slot(), 2);
  EXPECT_TRUE(cache.entered());

  // A reread replaces the shown slot's listing in place; the old one dies.
  cache.show(1);
  const std::weak_ptr<ListingStore> first = cache.current().store;
  ASSERT_EQ(parse_listing(site, SK_UNIX, listing + listing, 1, "/pub"), 0);
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(cache.count(), 3);
  EXPECT_EQ(cache.current_slot(), 1);
  EXPECT_EQ(cache.current().count, 3);  // "..", and a.txt twice
  EXPECT_EQ(cache.current().form, LISTING_UNIX);

  // Each slot keeps the form its listing came in, also when read again.
  const std::string machine = "type=file;size=5;modify=20200101000000; m.txt\r\n";
  ASSERT_EQ(parse_listing_in_form(site, LISTING_MLSD, machine, -1, "/mlsd"), 0);
  EXPECT_EQ(cache.current().form, LISTING_MLSD);
  EXPECT_EQ(cache.current().count, 2);
  ASSERT_EQ(parse_listing_in_form(site, LISTING_MLSD, machine + machine, cache.current_slot(), "/mlsd"), 0);
  EXPECT_EQ(cache.current().form, LISTING_MLSD);
  EXPECT_STREQ(cache.current().entries[2].name, "m.txt");
  EXPECT_EQ(parse_listing_in_form(site, LISTING_MLSD + 1, machine, cache.current_slot(), "/mlsd"), -1);
  EXPECT_EQ(cache.count(), 4);
  cache.show(1);

  // A reset keeps nothing but the placeholder.
  std::vector<std::weak_ptr<ListingStore>> stores;
  for (const RemoteDir& dir : cache) stores.push_back(dir.store);
  cache.reset("again");
  for (const auto& store : stores) EXPECT_TRUE(store.expired());
  EXPECT_EQ(cache.count(), 1);
  EXPECT_EQ(cache.current_slot(), 0);
  EXPECT_EQ(cache.find("/pub"), 0);
  site = saved;
}
