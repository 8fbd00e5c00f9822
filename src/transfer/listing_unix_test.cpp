/*
 * Checks the Unix-style reader through read_with, with "now" fixed at 15 June 2024 10:00. Single
 * lines go through run_line_cases, and each expected entry sits after the made-up ".." entry that
 * opens every listing. Whole listings check how that parent entry is made up and replaced. They
 * also check how a too-long line, a NUL byte and a missing final line end are handled.
 */
#include <cstdint>
#include <cstring>

#include "config/messages.h"
#include "transfer/listing_test_util.h"

namespace {

// The kind that read_with hands to read_listing for the reader under test.
constexpr int kUnix = 1;

TEST(ListingUnix, Lines) {
  // Expected size for the "largest" line: 9223372036854775807 is kept exactly, while one more (the
  // "just-over" line) becomes SIZE_UNKNOWN.
  const std::int64_t kMax = INT64_MAX;
  // Years without a clock are inferred from now (June 2024): Jun 15 stays in 2024, but Jul 1 and
  // Dec 5 fall after June and so give 2023. When the fourth field does not look like a size, as in
  // "ftp 512 Mar", the third field is the size and the group is taken as missing. Lines starting
  // with anything but d, - or l are dropped, as are the "." entry and lines whose name is absent
  // or all blanks.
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
       {"pub", FE_DIR | FE_NO_CLOCK, 512, 1997, 2, 14, 0, 0, "drwxr-xr-x"}},
      {"lrwxrwxrwx   1 root     root           7 Feb  1  1998 bin -> usr/bin",
       {"bin", FE_LINK | FE_NO_CLOCK, 7, 1998, 1, 1, 0, 0}},
      {"-rw-r--r--   1 ftp      ftp            9 Jan  5 12:30 my file.txt", {"my file.txt", FE_FILE, 9, -1, -1, -1, -1, -1}},
      // An arrow without a blank before it is part of the name.
      {"-rw-r--r--   1 ftp      ftp            9 Jan  5 12:30 a->b", {"a->b", FE_FILE, 9, -1, -1, -1, -1, -1}},
      // A name ending in ".." is an ordinary file.
      {"-rw-r--r--   1 ftp      ftp            9 Jan  5 12:30 foo..", {"foo..", FE_FILE, 9, -1, -1, -1, -1, -1}},
      {"-rw-r--r--   1 ftp      ftp   5368709120 Jan  5  2001 dvd.iso", {"dvd.iso", FE_FILE | FE_NO_CLOCK, 5368709120LL, 2001, 0, 5, 0, 0}},
      {"-rw-r--r--   1 ftp      ftp   99999999999999999999999 Jan  5  2001 huge", {"huge", FE_FILE | FE_NO_CLOCK, kUnknownSize, 2001, 0, 5, 0, 0}},
      {"-rw-r--r--   1 ftp      ftp   9223372036854775808 Jan  5  2001 just-over", {"just-over", FE_FILE | FE_NO_CLOCK, kUnknownSize, 2001, 0, 5, 0, 0}},
      {"-rw-r--r--   1 ftp      ftp   9223372036854775807 Jan  5  2001 largest", {"largest", FE_FILE | FE_NO_CLOCK, kMax, 2001, 0, 5, 0, 0}},
      // Before 1970: the year as listed, as for any other year.
      {"-rw-r--r--   1 ftp      ftp            9 Jun  1  1969 sixties", {"sixties", FE_FILE | FE_NO_CLOCK, 9, 1969, 5, 1, 0, 0}},
      {"-rw-r--r--   1 ftp      ftp            9 Dec 31  1901 early", {"early", FE_FILE | FE_NO_CLOCK, 9, 1901, 11, 31, 0, 0}},
      {"-rw-r--r--   1 ftp      ftp   -12345 Jan  5 12:30 negative", {"negative", FE_FILE, kUnknownSize, 2024, 0, 5, 12, 30}},
      {"-rw-r--r--   1 ftp        -12345 Mar 14  1997 no group", {"no group", FE_FILE | FE_NO_CLOCK, kUnknownSize, 1997, 2, 14, 0, 0}},
      {"-rw-r--r--   1 ftp      ftp   12x Jan  5  2001 junk-size", {"junk-size", FE_FILE | FE_NO_CLOCK, 12, -1, -1, -1, -1, -1}},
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
       {"\x07\xff", FE_FILE | FE_NO_CLOCK, 0, 0, 0, 0, 0, 0}},
      {"\xff\xfe\x01\x02 1 a b 1 Jan 1 2000 x", kDropped},
  };
  // first is 1 because the made-up parent always takes index 0, so each case's entry is expected
  // at index 1.
  run_line_cases(kUnix, 1, cases);
}

// Lines as the servers users meet send them (now is 15 June 2024).
TEST(ListingUnix, RealServers) {
  // Now is June 2024 here too: Nov 3 and Sep 9 give 2023, and Feb 29 gives 2024, a leap year. A
  // "+", "." or "@" marker after the rights is not a field of its own, even when the group is also
  // missing.
  std::vector<LineCase> cases = {
      // vsftpd
      {"drwxr-xr-x    2 ftp      ftp          4096 Jan 15  2023 pub",
       {"pub", FE_DIR | FE_NO_CLOCK, 4096, 2023, 0, 15, 0, 0, "drwxr-xr-x"}},
      {"-rw-r--r--    1 ftp      ftp       1048576 Mar 01 09:15 data.bin",
       {"data.bin", FE_FILE, 1048576, 2024, 2, 1, 9, 15, "-rw-r--r--"}},
      {"-rw-r--r--    1 1000     1000          220 Jun 10 23:59 .profile",
       {".profile", FE_FILE, 220, 2024, 5, 10, 23, 59}},
      // ProFTPD
      {"drwxr-xr-x   3 alice    staff        4096 Nov  3 08:07 my photos",
       {"my photos", FE_DIR, 4096, 2023, 10, 3, 8, 7}},
      {"-rw-r--r--   1 alice    staff      524288 Feb 29 23:59 leap.dat",
       {"leap.dat", FE_FILE, 524288, 2024, 1, 29, 23, 59}},
      // ls with an SELinux context, an ACL, extended attributes
      {"drwxr-xr-x.  2 root     root            6 Jun 10  2021 selinux",
       {"selinux", FE_DIR | FE_NO_CLOCK, 6, 2021, 5, 10, 0, 0, "drwxr-xr-x"}},
      {"-rw-r--r--+  1 alice    staff         312 Apr  4  2019 acl.txt",
       {"acl.txt", FE_FILE | FE_NO_CLOCK, 312, 2019, 3, 4, 0, 0, "-rw-r--r--"}},
      {"-rw-r--r--@  1 mac      staff          64 Sep  9 09:09 .DS_Store",
       {".DS_Store", FE_FILE, 64, 2023, 8, 9, 9, 9, "-rw-r--r--"}},
      {"lrwxrwxrwx.  1 root     root            7 Feb  1  2020 bin -> usr/bin",
       {"bin", FE_LINK | FE_NO_CLOCK, 7, 2020, 1, 1, 0, 0, "lrwxrwxrwx"}},
      {"drwxr-xr-x+  2 ftp           512 Mar 14  1997 pub", {"pub", FE_DIR | FE_NO_CLOCK, 512, 1997, 2, 14, 0, 0}},
      {"drwxr-xr-x.  2 root     root            6 Jun 10  2021 .", kDropped},
      // Pure-FTPd
      {"-rw-r--r--    1 1000       1000            12345 Apr 10 14:22 notes.txt",
       {"notes.txt", FE_FILE, 12345, 2024, 3, 10, 14, 22}},
      {"drwxr-xr-x    2 1000       1000             4096 Apr 10 14:22 .", kDropped},
      // FileZilla Server
      {"-rw-r--r-- 1 ftp ftp          12345 Apr 10 14:22 report.pdf",
       {"report.pdf", FE_FILE, 12345, 2024, 3, 10, 14, 22}},
      {"drwxr-xr-x 1 ftp ftp              0 Apr 10  2020 Music", {"Music", FE_DIR | FE_NO_CLOCK, 0, 2020, 3, 10, 0, 0}},
      // IIS in Unix style
      {"dr-xr-xr-x   1 owner    group               0 Jan  4 10:01 aspnet_client",
       {"aspnet_client", FE_DIR, 0, 2024, 0, 4, 10, 1, "dr-xr-xr-x"}},
      {"-r-xr-xr-x   1 owner    group            1803 Dec 12  2022 web.config",
       {"web.config", FE_FILE | FE_NO_CLOCK, 1803, 2022, 11, 12, 0, 0}},
      // busybox
      {"-rw-r--r--    1 root     root          1234 Jan  1  1970 busybox.log",
       {"busybox.log", FE_FILE | FE_NO_CLOCK, 1234, 1970, 0, 1, 0, 0}},
      // a NAS sharing with ACLs
      {"drwxrwxrwx+  3 admin    users        4096 Aug 21  2022 homes",
       {"homes", FE_DIR | FE_NO_CLOCK, 4096, 2022, 7, 21, 0, 0, "drwxrwxrwx"}},
      {"-rwxrwxrwx   1 admin    users  4294967296 Aug 21  2022 backup.tar",
       {"backup.tar", FE_FILE | FE_NO_CLOCK, 4294967296LL, 2022, 7, 21, 0, 0}},
  };
  // Same as the line cases: the made-up parent comes first, so each case's entry sits at index 1.
  run_line_cases(kUnix, 1, cases);
}

TEST(ListingUnix, MadeUpParent) {
  // An empty listing still gets the made-up parent entry and nothing else.
  std::vector<FileEntry> got = read_with(kUnix, "");
  ASSERT_EQ(got.size(), 1u);
  const FileEntry& up = got[0];
  EXPECT_STREQ(up.name, "..");
  // The made-up parent has FE_NO_DATE because it stands for no line from the server.
  EXPECT_EQ(up.flags, FE_DIR | FE_NO_DATE);  // no date to show
  EXPECT_STREQ(up.rights, "drwxr-xr-x");
  EXPECT_EQ(up.size, 0);
  EXPECT_EQ(up.index, 0);
  EXPECT_EQ(up.ext_offset, 2);
  // Its raw line is the rights, 45 blanks, then the label, so it fills the same screen columns as
  // a real line.
  EXPECT_EQ(std::string(up.raw_line), "drwxr-xr-x" + std::string(45, ' ') + "UPPER DIRECTORY");
  // A tm with tm_year 0 and tm_mday 1, which is 1 January 1900 by the tm convention.
  EXPECT_EQ(up.time.tm_year, 0);
  EXPECT_EQ(up.time.tm_mday, 1);
}

TEST(ListingUnix, ServerParentReplacesMadeUpOne) {
  // The "total" and "." lines are dropped and CR LF line ends are accepted, leaving the server's
  // ".." and README.
  std::string text =
      "total 3\r\n"
      "drwxr-xr-x   5 ftp      ftp          512 Mar 14  1997 .\r\n"
      "drwxr-xr-x   9 ftp      ftp         1024 Mar 15  1997 ..\r\n"
      "-rw-r--r--   1 ftp      ftp         1234 Jan  5 12:30 README\r\n";
  // Only two entries come back: the server's ".." takes index 0 in place of the made-up one,
  // rather than being added beside it.
  std::vector<FileEntry> got = read_with(kUnix, text);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_STREQ(got[0].name, "..");
  EXPECT_EQ(got[0].index, 0);
  // A size of 1024 and day 15 match the server's ".." line, while the made-up parent has size 0
  // and day 1.
  EXPECT_EQ(got[0].size, 1024);
  EXPECT_EQ(got[0].time.tm_mday, 15);
  EXPECT_STREQ(got[1].name, "README");
  EXPECT_EQ(got[1].index, 1);
}

TEST(ListingUnix, HostileListings) {
  // Shared fields before the name, so each test line differs only in what follows.
  std::string prefix = "-rw-r--r--   1 ftp      ftp          1234 Jan  5 12:30 ";
  // A 5000-character line is cut at 1023 characters and its rest dropped.
  std::string long_line = prefix + std::string(5000, 'x');
  // Three entries: the parent, the long line cut short, and "next". The part beyond the cut does
  // not turn into an entry of its own.
  std::vector<FileEntry> got = read_with(kUnix, long_line + "\n" + prefix + "next\n");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(std::strlen(got[1].raw_line), 1023u);
  EXPECT_EQ(std::strlen(got[1].name), 1023 - prefix.size());
  EXPECT_STREQ(got[2].name, "next");

  // A NUL byte cuts its line (the rest of that line is dropped and the name
  // is marked as cut), not the listing: the entries after it are read.
  std::string nul(1, '\0');
  // Four entries come back: the parent, a, b and c. The line made of a NUL alone yields no entry.
  got = read_with(kUnix, prefix + "a\n" + prefix + "b" + nul + "junk\n" + nul + "\n" + prefix + "c\n");
  ASSERT_EQ(got.size(), 4u);
  EXPECT_STREQ(got[1].name, "a");
  // The cut name ends with the mark from messages, so the cut can be told apart from a real name
  // "b".
  EXPECT_EQ(got[2].name, "b" + std::string(msg(M_NAME_CUT_MARK)));
  EXPECT_EQ(got[2].flags, FE_NAME_CUT);
  EXPECT_STREQ(got[3].name, "c");

  // The last line without a line end is not read.
  got = read_with(kUnix, prefix + "first\n" + prefix + "last");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_STREQ(got[1].name, "first");
}

}  // namespace
