#include "transfer/listing_mlsd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "transfer/listing_test_util.h"

namespace {

// Runs the tests in a zone two hours east of UTC without summer time, so
// that a date read as UTC shows two hours later.
class ListingMlsd : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    had_zone_ = old != nullptr;
    if (had_zone_) saved_zone_ = old;
    setenv("TZ", "XST-2", 1);
    tzset();
  }
  void TearDown() override {
    if (had_zone_)
      setenv("TZ", saved_zone_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_zone_ = false;
  std::string saved_zone_;
};

// One line read alone: nullptr as the expected name means no entry.
struct MlsdCase {
  std::string line;
  ExpectedEntry want;
};

void run_cases(const std::vector<MlsdCase>& cases) {
  for (const MlsdCase& c : cases) {
    SCOPED_TRACE("line [" + c.line + "]");
    ListingLine got;
    clear_time(got.time);
    const int kept = read_mlsd_line(c.line, listing_test_now(), got);
    ASSERT_EQ(kept, c.want.name != nullptr ? 1 : 0);
    if (!kept) continue;
    FileEntry e;
    const std::string name(got.name);
    e.name = name.c_str();
    e.flags = got.flags;
    e.size = got.size;
    e.time = got.time;
    std::memcpy(e.rights, got.rights, sizeof e.rights);
    expect_entry(e, c.want);
    // The name is a view into the line itself, never past its end.
    EXPECT_TRUE(got.name.data() >= c.line.data() &&
                got.name.data() + got.name.size() == c.line.data() + c.line.size());
  }
}

TEST_F(ListingMlsd, EveryFact) {
  run_cases({
      {"type=file;size=123;modify=20200701123456;perm=r; name with spaces;x",
       {"name with spaces;x", FE_FILE, 123, 2020, 6, 1, 14, 34, "-r--r--r--"}},
      {"type=dir;sizd=4096;modify=20200701123456;UNIX.mode=0755; incoming",
       {"incoming", FE_DIR, 4096, 2020, 6, 1, 14, 34, "drwxr-xr-x"}},
      // Names and values of facts in any case; fractions of a second.
      {"Type=File;Size=5;Modify=20240615080000.250;UNIX.MODE=644; README",
       {"README", FE_FILE, 5, 2024, 5, 15, 10, 0, "-rw-r--r--"}},
      {"TYPE=DIR;MODIFY=20241231230000.5; late", {"late", FE_DIR, 0, 2025, 0, 1, 1, 0, "drw-rw-rw-"}},
      // Links, with or without the target.
      {"type=OS.unix=slink:/usr/bin;size=7;modify=19980201000000; bin",
       {"bin", FE_LINK, 7, 1998, 1, 1, 2, 0, "lrw-rw-rw-"}},
      {"type=OS.unix=symlink;UNIX.mode=0777; lib", {"lib", FE_LINK | FE_NO_DATE, 0, 1900, 0, 1, 0, 0, "lrwxrwxrwx"}},
      {"type=os.unix=SLINK; lower", {"lower", FE_LINK | FE_NO_DATE, -1, -1, -1, -1, -1, -1}},
      // size for a directory when it gives no sizd; sizd wins for directories only.
      {"type=dir;size=512; a", {"a", FE_DIR | FE_NO_DATE, 512, -1, -1, -1, -1, -1}},
      {"type=dir;size=512;sizd=8192; b", {"b", FE_DIR | FE_NO_DATE, 8192, -1, -1, -1, -1, -1}},
      {"type=file;sizd=8192; c", {"c", FE_FILE | FE_NO_DATE, kUnknownSize, -1, -1, -1, -1, -1}},
      // Mode wins over perm; special bits.
      {"type=file;perm=r;UNIX.mode=04755; suid", {"suid", FE_FILE | FE_NO_DATE, -1, -1, -1, -1, -1, -1, "-rwsr-xr-x"}},
      {"type=dir;UNIX.mode=1777; tmp", {"tmp", FE_DIR | FE_NO_DATE, -1, -1, -1, -1, -1, -1, "drwxrwxrwt"}},
      {"type=file;UNIX.mode=2644; sgid", {"sgid", FE_FILE | FE_NO_DATE, -1, -1, -1, -1, -1, -1, "-rw-r-Sr--"}},
      {"type=file;UNIX.mode=100644; with-file-type", {"with-file-type", -1, -1, -1, -1, -1, -1, -1, "-rw-r--r--"}},
      // perm alone: what this login may do.
      {"type=file;perm=adfrw; mine", {"mine", -1, -1, -1, -1, -1, -1, -1, "-rw-rw-rw-"}},
      {"type=file;perm=; nothing", {"nothing", -1, -1, -1, -1, -1, -1, -1, "----------"}},
      {"type=dir;perm=flcdmpe; open", {"open", -1, -1, -1, -1, -1, -1, -1, "drwxrwxrwx"}},
      {"type=dir;perm=el; readonly", {"readonly", -1, -1, -1, -1, -1, -1, -1, "dr-xr-xr-x"}},
      {"type=dir;perm=e; blind", {"blind", -1, -1, -1, -1, -1, -1, -1, "d--x--x--x"}},
      {"type=dir;UNIX.mode=07z5;perm=l; bad-mode", {"bad-mode", -1, -1, -1, -1, -1, -1, -1, "dr--r--r--"}},
  });
}

TEST_F(ListingMlsd, OddLines) {
  const long long kMax = INT64_MAX;
  run_cases({
      // The directory itself and its parent are no entries; nor are devices.
      {"type=cdir;sizd=4096;modify=20200701123456; /pub", kDropped},
      {"type=pdir;modify=20200701123456; ..", kDropped},
      {"type=CDIR; .", kDropped},
      {"type=OS.unix=chr-4/0; tty0", kDropped},
      {"type=OS.unix=slinky; not-a-link", kDropped},
      // No type: a file. Facts without values and unknown facts say nothing.
      {"size=10; untyped", {"untyped", FE_FILE | FE_NO_DATE, 10, -1, -1, -1, -1, -1, "-rw-rw-rw-"}},
      {"type=; empty-type", {"empty-type", FE_FILE | FE_NO_DATE, kUnknownSize, -1, -1, -1, -1, -1}},
      {"type;size;unique=801g4804045;x.foo=bar; valueless", {"valueless", FE_FILE | FE_NO_DATE, kUnknownSize, -1, -1, -1, -1, -1}},
      {"type=file;size=3;;;==;=x; semicolons", {"semicolons", FE_FILE | FE_NO_DATE, 3, -1, -1, -1, -1, -1}},
      {"type=file;size=3 no-trailing-semicolon", {"no-trailing-semicolon", FE_FILE | FE_NO_DATE, 3, -1, -1, -1, -1, -1}},
      {" no-facts", {"no-facts", FE_FILE | FE_NO_DATE, kUnknownSize, -1, -1, -1, -1, -1}},
      // The name is everything after the first blank.
      {"type=file;size=1;  one leading blank ", {" one leading blank ", FE_FILE | FE_NO_DATE, 1, -1, -1, -1, -1, -1}},
      {"type=file;size=1; a=b;c d", {"a=b;c d", FE_FILE | FE_NO_DATE, 1, -1, -1, -1, -1, -1}},
      // No blank, or nothing after it: no name.
      {"type=file;size=1;name", kDropped},
      {"type=file;size=1; ", kDropped},
      {"", kDropped},
      {" ", kDropped},
      // Sizes that cannot be believed.
      {"type=file;size=99999999999999999999999; huge", {"huge", -1, kUnknownSize, -1, -1, -1, -1, -1}},
      {"type=file;size=9223372036854775807; largest", {"largest", -1, kMax, -1, -1, -1, -1, -1}},
      {"type=file;size=-5; negative", {"negative", -1, kUnknownSize, -1, -1, -1, -1, -1}},
      {"type=file;size=12x; junk", {"junk", -1, kUnknownSize, -1, -1, -1, -1, -1}},
      {"type=file;size=+12; plus", {"plus", -1, kUnknownSize, -1, -1, -1, -1, -1}},
      // Dates that are no dates.
      {"type=file;modify=2020070112345; short", {"short", FE_FILE | FE_NO_DATE, kUnknownSize, 1900, 0, 1, 0, 0}},
      {"type=file;modify=20201301123456; month13", {"month13", FE_FILE | FE_NO_DATE, -1, 1900, 0, 1, 0, 0}},
      {"type=file;modify=20200431123456; april31", {"april31", FE_FILE | FE_NO_DATE, -1, 1900, 0, 1, 0, 0}},
      {"type=file;modify=20200700123456; day0", {"day0", FE_FILE | FE_NO_DATE, -1, 1900, 0, 1, 0, 0}},
      {"type=file;modify=20200701243456; hour24", {"hour24", FE_FILE | FE_NO_DATE, -1, 1900, 0, 1, 0, 0}},
      {"type=file;modify=20200701123456.; dot", {"dot", FE_FILE | FE_NO_DATE, -1, 1900, 0, 1, 0, 0}},
      {"type=file;modify=20200701123456Z; zulu", {"zulu", FE_FILE | FE_NO_DATE, -1, 1900, 0, 1, 0, 0}},
      {"type=file;modify=2020-07-01T12:34; iso", {"iso", FE_FILE | FE_NO_DATE, -1, 1900, 0, 1, 0, 0}},
      {"type=file;modify=20200229235959; leap", {"leap", FE_FILE, -1, 2020, 2, 1, 1, 59}},
      // Binary bytes are only characters.
      {"type=file;size=1;\xff\x01=\x80; \x07\xff", {"\x07\xff", FE_FILE | FE_NO_DATE, 1, -1, -1, -1, -1, -1}},
  });
}

// A whole MLSD listing through the reader every listing goes through: the
// same rows a LIST listing gives (".." first, made up), the directory and
// its parent dropped, the raw lines kept as the server sent them.
TEST_F(ListingMlsd, WholeListingByForm) {
  const std::string text =
      "type=cdir;modify=20200701123456;UNIX.mode=0755; /pub\r\n"
      "type=pdir;modify=20200701123456; ..\r\n"
      "type=file;size=123;modify=20200701123456;UNIX.mode=0644; notes.txt\r\n"
      "type=dir;modify=20191231230000;perm=el; old dir\r\n"
      "type=OS.unix=slink:/etc;modify=20200101000000; etc\r\n"
      "type=file;size=7; undated\r\n"
      "type=file;size=1; cut";  // no line end: not read, as with LIST
  std::vector<FileEntry> entries;
  ListingStore& store = test_listing_stores().emplace_back();
  ASSERT_EQ(read_listing_in_form(LISTING_MLSD, text, "/pub", listing_test_now(), entries, store), 0);
  const std::vector<ExpectedEntry> want = {
      {"..", FE_DIR | FE_NO_DATE, -1, -1, -1, -1, -1, -1, "drwxr-xr-x"},
      {"notes.txt", FE_FILE, 123, 2020, 6, 1, 14, 34, "-rw-r--r--"},
      {"old dir", FE_DIR, 0, 2020, 0, 1, 1, 0, "dr-xr-xr-x"},
      {"etc", FE_LINK, 0, 2020, 0, 1, 2, 0, "lrw-rw-rw-"},
      {"undated", FE_FILE | FE_NO_DATE, 7, -1, -1, -1, -1, -1},
  };
  ASSERT_EQ(entries.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    expect_entry(entries[i], want[i]);
    EXPECT_EQ(entries[i].index, static_cast<int>(i));
  }
  EXPECT_STREQ(entries[1].raw_line, "type=file;size=123;modify=20200701123456;UNIX.mode=0644; notes.txt");
  EXPECT_EQ(entries[1].time.tm_sec, 56);
  // The dated rows carry the exact instant; the undated one and the made-up
  // parent do not.
  EXPECT_TRUE(exact_time(entries[1].time));
  EXPECT_FALSE(exact_time(entries[4].time));
  EXPECT_FALSE(exact_time(entries[0].time));
  EXPECT_EQ(read_listing_in_form(LISTING_MLSD + 1, text, "/", listing_test_now(), entries, store), -1);
}

TEST_F(ListingMlsd, ReadableTexts) {
  struct Case {
    const char* text;
    bool readable;
  };
  const std::vector<Case> cases = {
      {"", true},  // an empty directory
      {"\r\n\r\n", true},
      {"type=file;size=1; a\r\n", true},
      {"garbage line\r\ntype=dir; b\r\n", true},
      {"-rw-r--r--   1 ftp ftp 5 Jul  1 12:34 a=b\r\n", false},
      {"total 0\r\ndrwxr-xr-x 2 ftp ftp 4096 Jul  1  2020 dir\r\n", false},
      {"no-blank=at-all\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(mlsd_readable(c.text), c.readable) << c.text;
}

}  // namespace
