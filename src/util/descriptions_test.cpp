#include "util/descriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Descriptions, IndexFileNames) {
  struct Case {
    const char* name;
    int expected;
  };
  const std::vector<Case> cases = {
      {"00index.txt", 1}, {"00_index.txt", 1}, {"00index", 1},   {"00-index", 1},
      {"index.txt", 1},   {"files.bbs", 1},    {"descript.ion", 1}, {"index", 1},
      {"00INDEX.TXT", 1}, {"Files.BBS", 1},    {"00index.html", 0}, {"index.txt.bak", 0},
      {"xindex", 0},      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(is_index_file(c.name), c.expected) << c.name;
}

TEST(Descriptions, ParseTable) {
  struct Case {
    const char* text;
    const char* name;
    unsigned long long size;
    const char* expected;  // "" for none
  };
  const std::vector<Case> cases = {
      // The three examples: files.bbs, descript.ion and a directory line.
      {"README.TXT  1234  Feb 25 1998  Read this first\r\n", "readme.txt", 1234, "Read this first"},
      {"readme.txt Read this first\n", "readme.txt", 1234, "Read this first"},
      {"pub/ DIR Jan 12 12:30 Public files\n", "pub", 512, "Public files"},
      // The name must be followed by a blank, or by "/" and a blank.
      {"foo.tar.gz-old  a backup\n", "foo.tar.gz", 10, ""},
      {"pub/x nothing\n", "pub", 0, ""},
      {"pub/\tTabbed\n", "pub", 1, "Tabbed"},
      {"a.txt\tafter a tab\n", "a.txt", 1, "after a tab"},
      {"a.txt", "a.txt", 1, ""},
      // Only at the start of a line; the search goes on to a later line.
      {"see readme.txt for more\nreadme.txt The real one\n", "readme.txt", 1, "The real one"},
      {"x readme.txt no\rreadme.txt After CR\r", "readme.txt", 1, "After CR"},
      // Only the first matching line counts, even when it describes nothing.
      {"h.txt \nh.txt later\n", "h.txt", 1, ""},
      {"h.txt first\nh.txt second\n", "h.txt", 1, "first"},
      // Separators "- " and "= ".
      {"a.txt - the a file\n", "a.txt", 1, "the a file"},
      {"b.txt =  the b file\n", "b.txt", 1, "the b file"},
      {"b.txt -dash kept\n", "b.txt", 1, "-dash kept"},
      // The size followed by a space, wherever it first occurs.
      {"c.txt 100 bytes of c\n", "c.txt", 100, "bytes of c"},
      {"c.txt 100 bytes\n", "c.txt", 10, "100 bytes"},
      {"d.txt Size 0 here\n", "d.txt", 0, "here"},
      // DIR and the three date forms.
      {"e DIR Text\n", "e", 7, "Text"},
      {"e.txt Mar  3 2001 Text\n", "e.txt", 9, "Text"},
      {"e.txt Jan 12 12:30 Text\n", "e.txt", 9, "Text"},
      {"e.txt Dec 31 1999Text\n", "e.txt", 9, "Text"},
      {"e.txt 980225 Text\n", "e.txt", 9, "Text"},
      {"e.txt 1998/02/25 Text\n", "e.txt", 9, "Text"},
      {"e.txt 1998-02-25 Text\n", "e.txt", 9, "1998-02-25 Text"},
      {"e.txt jan 12 Text\n", "e.txt", 9, "jan 12 Text"},
      // A date and nothing else describes nothing.
      {"f.txt Jan 12 1998\n", "f.txt", 9, ""},
      {"f.txt 980112 \n", "f.txt", 9, ""},
      {"f.txt Jan \n", "f.txt", 9, ""},
      {"f.txt Jan\n", "f.txt", 9, "Jan"},
      // Trailing blanks go; names with blanks; an empty name finds nothing.
      {"j.txt  Text  \t \r\n", "j.txt", 1, "Text"},
      {"my file.txt  Spaced\n", "my file.txt", 1, "Spaced"},
      {" leading\n", "", 0, ""},
      {"", "a", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_description(c.text, c.name, c.size), c.expected) << c.text << " / " << c.name;
}

TEST(Descriptions, NulBytesAndOneIndexForManyNames) {
  using namespace std::string_literals;
  const std::string text = "bin\0ary x\nb.txt Second\na.txt First\nA.TXT Again\n"s;
  const DescriptionIndex index(text);
  EXPECT_EQ(index.describe("a.txt", 5), "First");
  EXPECT_EQ(index.describe("B.TXT", 5), "Second");
  EXPECT_EQ(index.describe("c.txt", 5), "");
  EXPECT_EQ(parse_description(text, "a.txt", 5), "First");
}
