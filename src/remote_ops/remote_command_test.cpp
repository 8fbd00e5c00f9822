/*
 * Tests remote_command through a fixture that saves the globals it touches (site, remote_panel,
 * screen_rows, display_mode) and restores them afterwards. Each test starts on a 25-row screen
 * with a site marked set up, one empty directory added to the cache and shown from slot 1, and an
 * unsorted panel. Tests fill that directory with plain file entries and then check which commands
 * pass on, which are taken but ignored, and how the cursor, horizontal scroll, sort order, display
 * mode and requested redraw parts change.
 */
#include "remote_ops/remote_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/command_ids.h"
#include "core/app.h"
#include "core/display.h"
#include "ftp/cc_log.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"
#include "panels/quick_search.h"
#include "panels/refresh.h"

namespace {

class RemoteCommand : public ::testing::Test {
 protected:
  // Slot 1 is added and shown so that current_slot() > 0 and listing commands may run; its
  // directory starts empty.
  void SetUp() override {
    saved_site = site;
    saved_panel = remote_panel;
    saved_rows = screen_rows;
    saved_mode = display_mode;
    screen_rows = 25;
    display_mode = DM_REMOTE;
    remote_hscroll = 0;
    quick_search.clear();
    site = Session{};
    site.set_up = 1;
    site.cache.reset("");
    site.cache.add(RemoteDir{});
    site.cache.show(1);
    remote_panel = RemotePanel{};
    remote_panel.sort = SORT_NONE;
  }
  void TearDown() override {
    site = saved_site;
    remote_panel = saved_panel;
    screen_rows = saved_rows;
    display_mode = saved_mode;
    remote_hscroll = 0;
    quick_search.clear();
  }
  RemoteDir& dir() { return site.cache.slot(1); }
  // Appends FE_FILE entries and keeps count and each entry's index in step with the entries
  // vector.
  void fill(const std::vector<const char*>& names) {
    for (const char* name : names) {
      FileEntry e;
      e.name = name;
      e.ext_offset = ext_offset_of(name);
      e.flags = FE_FILE;
      e.index = dir().count++;
      dir().entries.push_back(e);
    }
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const FileEntry& e : dir().entries) out.push_back(e.name);
    return out;
  }

  Session saved_site;
  RemotePanel saved_panel;
  int saved_rows = 25, saved_mode = 0;
};

}  // namespace

// None of these is in the command table, 999 being no command at all, so each returns 0 with or
// without a site.
TEST_F(RemoteCommand, LaterCommandsAndUnknownOnesPassOn) {
  for (int set_up : {0, 1}) {
    site.set_up = set_up;
    for (CommandCode c : std::vector<CommandCode>{CMD_MAIN_HELP, CMD_EXIT,
                          CMD_NAV_ESCAPE, CMD_NAV_BACKSPACE, CMD_NOTHING, 999})
      EXPECT_EQ(remote_command(c), 0) << c << " set_up " << set_up;
  }
}

// With set_up 0, site and listing commands return 1 but leave the cursor and horizontal scroll
// untouched. Search commands need nothing, so they are taken either way.
TEST_F(RemoteCommand, SiteCommandsAreTakenButIgnoredWithoutSite) {
  site.set_up = 0;
  fill({"a", "b", "c"});
  for (CommandCode c : {CMD_NAV_DOWN, CMD_NAV_END, CMD_SCROLL_10_RIGHT, CMD_NAV_RIGHT,
                        CMD_REREAD, CMD_GO_UP, CMD_GO_ROOT, CMD_ENTER_DIRECTORY, CMD_NAV_ENTER,
                        CMD_CHANGE_TRANSFER_MODE, CMD_DOWNLOAD, CMD_DOWNLOAD_ALL_DIRS,
                        CMD_DOWNLOAD_BYNAME})
    EXPECT_EQ(remote_command(c), 1) << c;
  EXPECT_EQ(dir().cursor, 0);
  EXPECT_EQ(remote_hscroll, 0);
  EXPECT_EQ(remote_command(CMD_SEARCH), 1);
  EXPECT_EQ(remote_command(CMD_REPEAT_SEARCH), 1);
}

// Traces scroll_sideways: 1 plus 10 gives 11, then 21; 1 minus 10 clamps to 0; Home resets 20 or
// any other offset to 0.
TEST_F(RemoteCommand, HorizontalOffset) {
  struct Step {
    CommandCode command;
    int hscroll;
  };
  const Step steps[] = {
      {CMD_NAV_LEFT, 0},        {CMD_SCROLL_10_LEFT, 0},  {CMD_NAV_RIGHT, 1},
      {CMD_SCROLL_10_RIGHT, 11}, {CMD_SCROLL_10_RIGHT, 21}, {CMD_NAV_LEFT, 20},
      {CMD_SCROLL_10_LEFT, 10},  {CMD_NAV_RIGHT, 11},      {CMD_SCROLL_10_LEFT, 1},
      {CMD_SCROLL_10_LEFT, 0},   {CMD_NAV_RIGHT, 1},       {CMD_NAV_HOME, 0},
  };
  fill({"a"});
  for (const Step& s : steps) {
    EXPECT_EQ(remote_command(s.command), 1);
    EXPECT_EQ(remote_hscroll, s.hscroll) << s.command;
  }
}

// 40 entries on a 25-row screen: after 19 steps down the cursor is at 19 and the first shown row
// has moved to 1.
TEST_F(RemoteCommand, MovingClearsQuickSearchAndKeepsTheCursorInReach) {
  std::vector<const char*> many(40, "f");
  fill(many);
  quick_search = "f";
  for (int i = 0; i < 19; i++) remote_command(CMD_NAV_DOWN);
  EXPECT_TRUE(quick_search.empty());
  EXPECT_EQ(dir().cursor, 19);
  EXPECT_EQ(dir().first, 1);
  remote_command(CMD_NAV_END);
  EXPECT_EQ(dir().cursor, 39);
  EXPECT_EQ(dir().first, 19);  // the last entry on the last of the 21 file rows
  // Page up from 39 goes back 20 to 19, which is still on screen, so first stays at 19.
  remote_command(CMD_NAV_PAGE_UP);
  EXPECT_EQ(dir().cursor, 19);
  EXPECT_EQ(dir().first, 19);
  remote_command(CMD_NAV_HOME);
  EXPECT_EQ(dir().cursor, 0);
  EXPECT_EQ(dir().first, 0);
}

// Name order keeps ".." first and puts "C" after "b", so case is ignored. Unsorted brings back the
// order in which the entries were filled.
TEST_F(RemoteCommand, SortingKeepsTheCursorOnItsName) {
  fill({"..", "b", "C", "a"});
  dir().cursor = 2;  // C
  remote_command(CMD_SORT_NAME);
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "a", "b", "C"}));
  EXPECT_EQ(dir().cursor, 3);
  remote_command(CMD_SORT_REVERSE);
  EXPECT_EQ(remote_panel.sort, SORT_NAME);
  EXPECT_EQ(remote_panel.sort_dir, -1);
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "C", "b", "a"}));
  EXPECT_EQ(dir().cursor, 1);
  remote_command(CMD_SORT_REVERSE);
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "a", "b", "C"}));
  EXPECT_EQ(dir().cursor, 3);
  remote_command(CMD_SORT_UNSORT);
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "b", "C", "a"}));
  EXPECT_EQ(dir().cursor, 2);
  // Sorting needs no site.
  site.set_up = 0;
  EXPECT_EQ(remote_command(CMD_SORT_EXT), 1);
  EXPECT_EQ(remote_panel.sort, SORT_EXT);
}

TEST_F(RemoteCommand, SwitchingViews) {
  quick_search = "ab";
  cc_scroll = 3;
  EXPECT_EQ(remote_command(CMD_SWITCH_TO_CC), 1);
  EXPECT_EQ(display_mode, DM_CONTROL);
  EXPECT_EQ(cc_scroll, -1);
  EXPECT_TRUE(quick_search.empty());
  display_mode = DM_REMOTE;
  EXPECT_EQ(remote_command(CMD_SWITCH_LOCAL_REMOTE), 1);
  EXPECT_EQ(display_mode, DM_LOCAL);
  EXPECT_EQ(return_mode, DM_REMOTE);
}

// The entry is a file, so it is taken but no directory change happens: the shown slot and the
// quick search both stay.
TEST_F(RemoteCommand, EnteringAFileDoesNothing) {
  fill({"file"});
  quick_search = "fi";
  EXPECT_EQ(remote_command(CMD_ENTER_DIRECTORY), 1);
  EXPECT_EQ(quick_search, "fi");
  EXPECT_EQ(site.cache.current_slot(), 1);
}

// What each command asks the main loop to draw: the file rows for a move,
// the status line for the transfer type, everything when the view changes,
// nothing for what is ignored or changes nothing.
TEST_F(RemoteCommand, CommandsSayWhichPartsTheyChanged) {
  // What REDRAW_ROWS is expected to stand for: the file rows and the status line.
  const int rows = REDRAW_FILES | REDRAW_STATUS;
  const struct {
    int set_up;
    CommandCode command;
    int parts;
  } cases[] = {
      {1, CMD_NAV_DOWN, REDRAW_FILES},     {1, CMD_NAV_END, REDRAW_FILES},
      {1, CMD_SCROLL_10_RIGHT, REDRAW_FILES}, {1, CMD_SORT_TIME, rows},
      {1, CMD_SORT_REVERSE, rows},         {1, CMD_SELECT_ALL, rows},
      {1, CMD_INVERT_SELECTION, rows},     {1, CMD_ENTER_DIRECTORY, NO_REDRAW},
      {1, CMD_SEARCH, NO_REDRAW},          {0, CMD_NAV_DOWN, NO_REDRAW},
      {0, CMD_SELECT_ALL, NO_REDRAW},      {1, CMD_SWITCH_TO_CC, REDRAW_ALL},
      {1, CMD_SWITCH_LOCAL_REMOTE, REDRAW_ALL},
  };
  fill({"a", "b", "c"});
  // Clears any parts left pending so each case sees only its own command's parts.
  take_redraw_parts();
  for (const auto& c : cases) {
    site.set_up = c.set_up;
    // Reset for each case because the switch commands change the display mode.
    display_mode = DM_REMOTE;
    EXPECT_EQ(remote_command(c.command), 1) << c.command;
    EXPECT_EQ(take_redraw_parts(), c.parts) << c.command << " set_up " << c.set_up;
  }
  EXPECT_EQ(remote_command(CMD_EXIT), 0);
  EXPECT_EQ(take_redraw_parts(), NO_REDRAW);
}
