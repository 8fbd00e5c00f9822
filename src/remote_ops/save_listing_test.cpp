/*
 * Checks the text listing_text builds from fixed message formats: the header with host and path,
 * each held entry's raw line in panel order, and a footer with the entry count and the bytes of
 * file entries only. The messages are set first and reset at the end, so later tests get the usual
 * ones.
 */
#include "remote_ops/save_listing.h"

#include <gtest/gtest.h>

#include "config/message_table.h"
#include "ftp/remote_dir_test_util.h"

TEST(SaveListing, HeaderLinesInPanelOrderAndFooter) {
  set_message(M_LISTING_HEADER, "Listing of %s:%s\n\n");
  set_message(M_LISTING_FOOTER, "\n%s, %llu bytes in files\n");
  set_message(M_N_ENTRIES1, "%d entry");
  set_message(M_N_ENTRIES, "%d entries");
  RemoteDir dir;
  dir.path = "/pub";
  struct Row {
    const char* line;
    int flags;
    std::int64_t size;
  };
  const Row rows[] = {
      {"drwxr-xr-x   UPPER DIRECTORY", FE_DIR, 512},
      {"-rw-r--r-- 1 u g 5000000000 Jan 1 2020 big", FE_FILE, 5000000000},
      {"lrwxrwxrwx 1 u g 7 Jan 1 2020 l -> x", FE_LINK, 7},
      {"-rw-r--r-- 1 u g 10 Jan 1 2020 a", FE_FILE | FE_MARKED, 10},
  };
  for (const Row& r : rows) {
    dir.entries.push_back(entry_of(r.flags, r.size));
    dir.entries.back().raw_line = r.line;
  }
  // Only the first count entries are written, which is why lowering it below cuts the listing to
  // one line.
  dir.count = 4;
  // The byte total is 5000000000 + 10 = 5000000010: the directory's 512 and the link's 7 are left
  // out, and the sum goes past 32 bits.
  EXPECT_EQ(listing_text(dir, "ftp.example.org"),
            "Listing of ftp.example.org:/pub\n\n"
            "drwxr-xr-x   UPPER DIRECTORY\n"
            "-rw-r--r-- 1 u g 5000000000 Jan 1 2020 big\n"
            "lrwxrwxrwx 1 u g 7 Jan 1 2020 l -> x\n"
            "-rw-r--r-- 1 u g 10 Jan 1 2020 a\n"
            "\n4 entries, 5000000010 bytes in files\n");
  dir.count = 1;  // one entry reads as one
  // With only the directory held, no file adds bytes, so the footer shows 0.
  EXPECT_EQ(listing_text(dir, "h"), "Listing of h:/pub\n\ndrwxr-xr-x   UPPER DIRECTORY\n\n1 entry, 0 bytes in files\n");
  reset_messages();
}
