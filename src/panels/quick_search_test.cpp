#include "panels/quick_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/display.h"
#include "ftp/remote_dir.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "term/test_utf8.h"

namespace {
RemoteDir directory(const std::vector<const char*>& names) {
  RemoteDir dir;
  for (const char* name : names) {
    FileEntry entry;
    entry.name = name;
    dir.entries.push_back(entry);
  }
  dir.count = static_cast<int>(names.size());
  return dir;
}
}  // namespace

TEST(QuickSearch, TypedLettersFindTheLongestMatch) {
  struct Step {
    char typed;
    const char* search;  // quick_search afterwards
    int cursor;
  };
  const Step steps[] = {
      {'r', "r", 0},    // README and readme.txt both match: the first wins
      {'e', "re", 0},
      {'a', "rea", 0},
      {'x', "rea", 0},  // matches nothing: dropped again, the cursor stays
      {'d', "read", 0},
      {'m', "readm", 0},
      {'e', "readme", 0},
      {'.', "readme.", 1},
      {'z', "readme.", 1},
  };
  RemoteDir dir = directory({"README", "readme.txt", "src"});
  quick_search.clear();
  for (const Step& s : steps) {
    quick_search += s.typed;
    quick_search_locate(dir);
    EXPECT_EQ(quick_search, s.search) << s.typed;
    EXPECT_EQ(dir.cursor, s.cursor) << s.typed;
  }
  quick_search = "s";
  quick_search_locate(dir);
  EXPECT_EQ(dir.cursor, 2);
  quick_search = "q";
  quick_search_locate(dir);
  EXPECT_EQ(dir.cursor, 0);
  EXPECT_EQ(quick_search, "");
  RemoteDir empty;
  quick_search = "a";
  quick_search_locate(empty);
  EXPECT_EQ(empty.cursor, 0);
  quick_search.clear();
}

TEST(QuickSearch, KeysNotTaken) {
  const int saved_mode = display_mode;
  site = Session{};
  quick_search.clear();
  display_mode = DM_CONTROL;
  EXPECT_EQ(quick_search_key('a'), 0);
  display_mode = DM_REMOTE;
  EXPECT_EQ(quick_search_key('a'), 0);  // no site set up yet
  site.set_up = 1;
  for (KeyCode key : {KeyCode{'A'}, KeyCode{'/'}, KeyCode{' '}, 0, 256 + 'a', -1})
    EXPECT_EQ(quick_search_key(key), 0) << key;
  EXPECT_EQ(quick_search, "");
  // Full: the key is swallowed and nothing changes.
  quick_search.assign(QUICK_SEARCH_MAX, 'a');
  EXPECT_EQ(quick_search_key('b'), 1);
  EXPECT_EQ(quick_search, std::string(QUICK_SEARCH_MAX, 'a'));
  quick_search.clear();
  site = Session{};
  display_mode = saved_mode;
}

TEST(QuickSearch, Utf8CharactersAreTakenWholeAndMatchedWithoutCase) {
  Utf8Locale utf8;
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  const int saved_mode = display_mode;
  site = Session{};
  site.set_up = 1;
  site.cache.add(directory({"apfel", "\xc3\x84rger", "\xc3\xa4pfel"}));  // apfel, Ärger, äpfel
  display_mode = DM_REMOTE;
  quick_search.clear();
  // ä arrives as two keys: nothing moves until the character is whole.
  EXPECT_EQ(quick_search_key(0xc3), 1);
  EXPECT_EQ(quick_search, "");
  EXPECT_EQ(quick_search_key(0xa4), 1);
  EXPECT_EQ(quick_search, "\xc3\xa4");
  EXPECT_EQ(site.cache.slot(0).cursor, 1);  // Ärger: the first whose name begins with ä or Ä
  EXPECT_EQ(quick_search_key('p'), 1);
  EXPECT_EQ(site.cache.slot(0).cursor, 2);
  quick_search.clear();
  site = Session{};
  display_mode = saved_mode;
}

TEST(QuickSearch, LocalFirstRowCentresTheCursor) {
  // On a 25-row screen half a page is 10 rows.
  EXPECT_EQ(quick_search_first_row(3), 0);
  EXPECT_EQ(quick_search_first_row(10), 0);
  EXPECT_EQ(quick_search_first_row(35), 25);
}
