#include <cstdint>
#include <cstring>

#include "transfer/listing_test_util.h"

namespace {

constexpr int kUnix = 1;

TEST(ListingUnix, Lines) {
  const std::int64_t kMax = INT64_MAX;
  std::vector<LineCase> cases = {
      {"-rw-r--r--   1 ftp      ftp          1234 Jan  5 12:30 README",
       {"README", FE_FILE, 1234, 2024, 0, 5, 12, 30, "-rw-r--r--"}},
      // A month after the current one lies in the year before.
      {"-rw-r--r--   1 ftp      ftp          1234 Dec  5 12:30 README",
       {"README", FE_FILE, 1234, 2023, 11, 5, 12, 30}},
      {"-rw-r--r--   1 ftp      ftp          1 Jun 15 09:00 same-month", {"same-month", FE_FILE, 1, 2024, 5, 15, 9, 0}},
      {"-rw-r--r--   1 ftp      ftp          1 Jul  1 09:00 next-month", {"next-month", FE_FILE, 1, 2023, 6, 1, 9, 0}},
      // No group column.
      {"drwxr-xr-x   2 ftp           512 Mar 14  1997 pub",
       {"pub", FE_DIR, 512, 1997, 2, 14, 0, 0, "drwxr-xr-x"}},
      {"lrwxrwxrwx   1 root     root           7 Feb  1  1998 bin -> usr/bin",
       {"bin", FE_LINK, 7, 1998, 1, 1, 0, 0}},
      {"-rw-r--r--   1 ftp      ftp            9 Jan  5 12:30 my file.txt", {"my file.txt", FE_FILE, 9, -1, -1, -1, -1, -1}},
      // An arrow without a blank before it is part of the name.
      {"-rw-r--r--   1 ftp      ftp            9 Jan  5 12:30 a->b", {"a->b", FE_FILE, 9, -1, -1, -1, -1, -1}},
      // A name ending in ".." is an ordinary file.
      {"-rw-r--r--   1 ftp      ftp            9 Jan  5 12:30 foo..", {"foo..", FE_FILE, 9, -1, -1, -1, -1, -1}},
      {"-rw-r--r--   1 ftp      ftp   5368709120 Jan  5  2001 dvd.iso", {"dvd.iso", FE_FILE, 5368709120LL, 2001, 0, 5, 0, 0}},
      {"-rw-r--r--   1 ftp      ftp   99999999999999999999999 Jan  5  2001 huge", {"huge", FE_FILE, kMax, -1, -1, -1, -1, -1}},
      {"-rw-r--r--   1 ftp      ftp   12x Jan  5  2001 junk-size", {"junk-size", FE_FILE, 12, -1, -1, -1, -1, -1}},
      {"total 12", kDropped},
      {"crw-rw----   1 root     tty       4,   0 Jan  5 12:30 tty0", kDropped},
      {"drwxr-xr-x   2 ftp      ftp          512 Mar 14  1997 .", kDropped},
      // Missing fields, no name, a name of blanks only.
      {"-rw-r--r--", kDropped},
      {"-rw-r--r--   1 ftp", kDropped},
      {"-rw-r--r--   1 ftp      ftp          1234 Jan  5 12:30", kDropped},
      {"-rw-r--r--   1 ftp      ftp          1234 Jan  5 12:30      ", kDropped},
      {"-x", kDropped},
      // Binary bytes are only characters.
      {"-\x80\x81\x82\x83\x84\x85\x86\x87\x88 \x01 \x02 \x03 \x04 \x05 \x06 \x07\xff",
       {"\x07\xff", FE_FILE, 0, 0, 0, 0, 0, 0}},
      {"\xff\xfe\x01\x02 1 a b 1 Jan 1 2000 x", kDropped},
  };
  run_line_cases(kUnix, 1, cases);
}

TEST(ListingUnix, MadeUpParent) {
  std::vector<FileEntry> got = read_with(kUnix, "");
  ASSERT_EQ(got.size(), 1u);
  const FileEntry& up = got[0];
  EXPECT_STREQ(up.name, "..");
  EXPECT_EQ(up.flags, FE_DIR);
  EXPECT_STREQ(up.rights, "drwxr-xr-x");
  EXPECT_EQ(up.size, 0);
  EXPECT_EQ(up.index, 0);
  EXPECT_EQ(up.ext_offset, 2);
  EXPECT_EQ(std::string(up.raw_line), "drwxr-xr-x" + std::string(45, ' ') + "UPPER DIRECTORY");
  EXPECT_EQ(up.time.tm_year, 0);
  EXPECT_EQ(up.time.tm_mday, 1);
}

TEST(ListingUnix, ServerParentReplacesMadeUpOne) {
  std::string text =
      "total 3\r\n"
      "drwxr-xr-x   5 ftp      ftp          512 Mar 14  1997 .\r\n"
      "drwxr-xr-x   9 ftp      ftp         1024 Mar 15  1997 ..\r\n"
      "-rw-r--r--   1 ftp      ftp         1234 Jan  5 12:30 README\r\n";
  std::vector<FileEntry> got = read_with(kUnix, text);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_STREQ(got[0].name, "..");
  EXPECT_EQ(got[0].index, 0);
  EXPECT_EQ(got[0].size, 1024);
  EXPECT_EQ(got[0].time.tm_mday, 15);
  EXPECT_STREQ(got[1].name, "README");
  EXPECT_EQ(got[1].index, 1);
}

TEST(ListingUnix, HostileListings) {
  std::string prefix = "-rw-r--r--   1 ftp      ftp          1234 Jan  5 12:30 ";
  // A 5000-character line is cut at 1023 characters and its rest dropped.
  std::string long_line = prefix + std::string(5000, 'x');
  std::vector<FileEntry> got = read_with(kUnix, long_line + "\n" + prefix + "next\n");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(std::strlen(got[1].raw_line), 1023u);
  EXPECT_EQ(std::strlen(got[1].name), 1023 - prefix.size());
  EXPECT_STREQ(got[2].name, "next");

  // The text ends at a NUL byte: the line it interrupts has no line end.
  std::string with_nul = prefix + "a\n" + prefix + "b" + std::string(1, '\0') + "\n" + prefix + "c\n";
  std::vector<FileEntry> entries;
  read_listing(kUnix, with_nul.data(), "/", listing_test_now(), entries);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_STREQ(entries[1].name, "a");

  // The last line without a line end is not read.
  got = read_with(kUnix, prefix + "first\n" + prefix + "last");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_STREQ(got[1].name, "first");
}

}  // namespace
