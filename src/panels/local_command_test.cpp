/*
 * Tests local_command and change_local_dir against a scratch directory. Each test builds files
 * with make_file and make_dir, reads them with read_at, puts the cursor on an entry by name, then
 * runs a command with scripted keys for its dialogs. The fixture gives the messages fixed texts,
 * so shown_ can be searched for known strings. It also switches display_mode to DM_LOCAL and
 * restores the mode and clears both upload hooks in TearDown, so each test starts from the same
 * state. before_key gathers every dialog screen into shown_, and the assertions check what the
 * user was shown as well as what changed on disk.
 */
#include "panels/local_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/command_ids.h"
#include "core/display.h"
#include "panels/local_dir.h"
#include "panels/local_dir_test_util.h"
#include "panels/refresh.h"
#include "term/key_codes.h"
#include "ui/test_ui.h"

namespace {

class LocalCommandTest : public LocalDirOn<UiTest> {
 protected:
  void SetUp() override {
    LocalDirOn::SetUp();
    // When the base set-up skips the test, the messages, mode and key capture are not set either.
    if (IsSkipped()) return;
    set_message(M_CANT_ACCESS_DRIVE, "No drive %c: here.");
    set_message(M_DIRECTORY_DOESNT_EXIST, "No directory %s");
    set_message(M_CANT_DELETE, "Cannot delete %s.");
    set_message(M_RENAME_FAILED, "Cannot rename %s to %s.");
    set_message(M_REALLY_DELETE, "Delete?");
    set_message(M_REALLY_DELETE_ONE, "Delete %s?");
    set_message(M_REALLY_DELETE_MARKED1, "Delete %d marked entry?");
    set_message(M_REALLY_DELETE_MARKED, "Delete %d marked entries?");
    // Kept so TearDown can put back the mode that was active before the test.
    saved_mode_ = display_mode;
    display_mode = DM_LOCAL;
    // Every text a dialog shows before it reads its key.
    before_key = [this] { shown_ += screen_text(); };
  }
  void TearDown() override {
    display_mode = saved_mode_;
    // UploadsGoToTheirHooksOnceTheyAreSet points these at its own lambdas. Leaving them set would
    // make upload in later tests call those lambdas instead of beeping.
    local_upload_hook = nullptr;
    local_tree_upload_hook = nullptr;
    LocalDirOn::TearDown();
  }

  static std::string screen_text() {
    std::string text;
    // One line per screen row, each ended by a newline, so find() matches a message on any row but
    // never across two rows.
    for (int r = 0; r < screen_rows; r++) text += row_text(r, 0, screen_cols) + "\n";
    return text;
  }
  std::string contents(const std::string& path) const {
    std::ifstream in(at(path));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string working_dir() {
    // With a null buffer getcwd allocates one of the needed size, so it must be released with
    // free. A failing call gives an empty string.
    char* cwd = getcwd(nullptr, 0);
    std::string path = cwd != nullptr ? cwd : "";
    std::free(cwd);
    return path;
  }
  // Runs command with keys for its dialogs; every key must be used.
  void run(CommandCode command, std::vector<KeyCode> keys) {
    shown_.clear();
    script(std::move(keys));
    // Streaming the command code names the failing case in the test output.
    EXPECT_EQ(local_command(command), 1) << command;
    EXPECT_EQ(overrun, 0) << command;
    EXPECT_EQ(next_key, UiTest::keys.size()) << command;
  }
  void put_cursor_on(const std::string& name) {
    locate_local_entry(name.c_str());
    ASSERT_EQ(cursor_name(), name);
  }

  std::string shown_;
  int saved_mode_ = DM_CONTROL;
};

// Enter accepts a question and Esc declines it.
constexpr KeyCode YES = KC_ENTER;
constexpr KeyCode NO = KC_ESC;

}  // namespace

// A c: or C: prefix is dropped before chdir. C: alone leaves the directory as it was. Any other
// drive letter is refused with a box. A missing path is reported with the text typed. Each
// reported case scripts one Enter to close its box. When nothing is reported, shown_ must stay
// empty because no dialog is drawn at all.
TEST_F(LocalCommandTest, ChangeLocalDirKnowsOnlyDriveC) {
  make_dir("sub");
  struct Case {
    std::string text;
    std::string cwd;     // relative to the scratch directory
    const char* report;  // part of the box shown, or none
  };
  const Case cases[] = {
      {"c:" + at("sub"), "sub", nullptr},
      {at("sub"), "sub", nullptr},
      {"C:", "", nullptr},  // no directory after the drive: stays
      {"d:" + at("sub"), "", "No drive d: here."},
      {at("missing"), "", "No directory "},
  };
  for (const Case& c : cases) {
    // Back to the scratch directory each time, so one case's successful chdir does not change
    // where the next one starts.
    ASSERT_EQ(0, chdir(root_.c_str()));
    shown_.clear();
    script(c.report ? std::vector<KeyCode>{KC_ENTER} : std::vector<KeyCode>{});
    change_local_dir(c.text.c_str());
    EXPECT_EQ(working_dir(), c.cwd.empty() ? root_ : at(c.cwd)) << c.text;
    if (c.report != nullptr)
      EXPECT_NE(shown_.find(c.report), std::string::npos) << c.text << "\n" << shown_;
    else
      EXPECT_EQ(shown_, "") << c.text;
    EXPECT_EQ(overrun, 0) << c.text;
  }
}

// The cases run in order on one listing, sorted as .., empty, full, a, b, c, d, so each depends on
// the ones before it. Once b is gone, d is last and its neighbour is c. Deleting the non-empty
// full asks, then needs an Enter for the error box, and still moves the cursor on to a, the entry
// after it.
TEST_F(LocalCommandTest, DeleteMovesTheCursorToTheNextOrPreviousEntry) {
  for (const char* f : {"a", "b", "c", "d"}) make_file(f, "x");
  make_dir("empty");
  make_dir("full");
  make_file("full/inside");
  read_at("");
  struct Case {
    const char* under_cursor;
    std::vector<KeyCode> keys;
    const char* gone;  // or none
    const char* cursor_after;
  };
  const Case cases[] = {
      {"..", {}, nullptr, ".."},  // the directory above: no question, nothing deleted
      {"b", {NO}, nullptr, "b"},
      {"b", {YES}, "b", "c"},
      {"d", {YES}, "d", "c"},  // the last entry: the one before it
      {"empty", {YES}, "empty", "full"},
      {"full", {YES, KC_ENTER}, nullptr, "a"},  // not empty: reported, kept
  };
  for (const Case& c : cases) {
    put_cursor_on(c.under_cursor);
    run(CMD_DELETE, c.keys);
    if (c.gone != nullptr) {
      EXPECT_FALSE(exists(c.gone)) << c.gone;
    }
    EXPECT_EQ(cursor_name(), c.cursor_after) << c.under_cursor;
    // Only the cases that ask a question check its text; .. asks nothing.
    if (!c.keys.empty()) {
      EXPECT_NE(shown_.find(std::string("Delete ") + c.under_cursor + "?"), std::string::npos) << shown_;
    }
  }
  EXPECT_TRUE(exists(".."));
  EXPECT_NE(shown_.find("Cannot delete full."), std::string::npos) << shown_;
  EXPECT_TRUE(exists("full/inside"));
}

// a and c are marked while the cursor rests on the unmarked b. Delete acts on the marked entries,
// uses the plural prompt with a count of 2, keeps b and leaves the cursor on row 0.
TEST_F(LocalCommandTest, DeleteRemovesOnlyTheMarkedFilesAndLeavesTheCursorFirst) {
  for (const char* f : {"a", "b", "c"}) make_file(f);
  read_at("");
  for (const char* f : {"a", "c"}) {
    put_cursor_on(f);
    run(CMD_SELECT, {});
  }
  put_cursor_on("b");
  run(CMD_DELETE, {YES});
  EXPECT_NE(shown_.find("Delete 2 marked entries?"), std::string::npos) << shown_;
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "b"}));
  EXPECT_EQ(local_dir.cursor, 0);
}

// The cases run in order. Renaming a to the existing b is reported, needs an Enter to close the
// box, and leaves the cursor on a. Enter alone keeps the offered name and does nothing. a becomes
// n and dir becomes e. Esc cancels the rename of b. The contents checks prove that b was never
// overwritten. The final order keeps the directory e ahead of the files.
TEST_F(LocalCommandTest, RenameNeverReplacesAnExistingFile) {
  make_file("a", "first");
  make_file("b", "second");
  make_dir("dir");
  read_at("");
  struct Case {
    const char* from;
    std::vector<KeyCode> keys;  // typing replaces the offered name
    const char* cursor_after;
    bool reported;
  };
  const Case cases[] = {
      {"a", {'b', KC_ENTER, KC_ENTER}, "a", true},
      {"a", {KC_ENTER}, "a", false},  // the same name: nothing to do
      {"a", {'n', KC_ENTER}, "n", false},
      {"dir", {'e', KC_ENTER}, "e", false},
      {"b", {'x', KC_ESC}, "b", false},
  };
  for (const Case& c : cases) {
    put_cursor_on(c.from);
    run(CMD_RENAME, c.keys);
    EXPECT_EQ(cursor_name(), c.cursor_after) << c.from;
    EXPECT_EQ(shown_.find("Cannot rename") != std::string::npos, c.reported) << c.from;
  }
  EXPECT_EQ(contents("n"), "first");
  EXPECT_EQ(contents("b"), "second");
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "e", "b", "n"}));
}

// Esc discards the typed name, so no directory x appears.
TEST_F(LocalCommandTest, MkdirPutsTheCursorOnTheNewDirectory) {
  make_file("z");
  read_at("");
  run(CMD_MKDIR, {'n', 'e', 'w', KC_ENTER});
  EXPECT_TRUE(exists("new"));
  EXPECT_EQ(cursor_name(), "new");
  run(CMD_MKDIR, {'x', KC_ESC});
  EXPECT_FALSE(exists("x"));
}

// From one/two, going up lands on one with the cursor on two. Entering two puts the cursor on ..,
// and entering .. goes up again onto two. A cancelled change of directory stays in one. Going to
// the root reaches /.
TEST_F(LocalCommandTest, GoingUpAndEnteringKeepTheCursorWhereTheUserCameFrom) {
  make_dir("one");
  make_dir("one/two");
  make_dir("zz");
  read_at("one/two");
  run(CMD_GO_UP, {});
  EXPECT_STREQ(local_dir.path, at("one").c_str());
  EXPECT_EQ(cursor_name(), "two");
  run(CMD_NAV_ENTER, {});
  EXPECT_STREQ(local_dir.path, at("one/two").c_str());
  EXPECT_EQ(cursor_name(), "..");
  run(CMD_NAV_ENTER, {});  // ".." is going up
  EXPECT_EQ(cursor_name(), "two");
  run(CMD_CHANGE_DIRECTORY, {'x', KC_ESC});  // cancelled: read again in place
  EXPECT_STREQ(local_dir.path, at("one").c_str());
  run(CMD_GO_ROOT, {});
  EXPECT_STREQ(local_dir.path, "/");
}

// Each hook is null at first, so local_command returns 0 and passes the command on. Once the hook
// is set it returns 1, and only that hook's own counter grows. The counters are static because the
// lambdas must be captureless to convert to plain function pointers.
TEST_F(LocalCommandTest, UploadsGoToTheirHooksOnceTheyAreSet) {
  read_at("");
  static int calls[2];
  const struct {
    CommandCode command;
    void (**hook)();
    void (*set)();
    int called;
  } cases[] = {
      {CMD_UPLOAD, &local_upload_hook, [] { calls[0]++; }, 0},
      {CMD_UPLOAD_ALL_DIRS, &local_tree_upload_hook, [] { calls[1]++; }, 1},
  };
  for (const auto& c : cases) {
    calls[0] = calls[1] = 0;
    EXPECT_EQ(local_command(c.command), 0) << c.command;
    *c.hook = c.set;
    EXPECT_EQ(local_command(c.command), 1) << c.command;
    EXPECT_EQ(calls[c.called], 1) << c.command;
    EXPECT_EQ(calls[1 - c.called], 0) << c.command;
  }
  // A command the local panel does not handle returns 0.
  EXPECT_EQ(local_command(CMD_SEARCH), 0);  // the remote panel's only
}

// Selecting .. marks nothing. This leaves two marked directories, empty and full, and one marked
// file, a, so the prompt counts 3. full is reported because it is not empty, and it stays with its
// file.
TEST_F(LocalCommandTest, DirectoriesAreMarkedAndDeletedOnlyWhenEmpty) {
  make_file("a");
  make_dir("empty");
  make_dir("full");
  make_file("full/inside");
  read_at("");
  for (const char* name : {"..", "a", "empty", "full"}) {
    put_cursor_on(name);
    run(CMD_SELECT, {});
  }
  EXPECT_EQ(panel_totals(local_dir).marked_dirs, 2);
  EXPECT_EQ(panel_totals(local_dir).marked, 1);
  run(CMD_DELETE, {YES, KC_ENTER});
  EXPECT_NE(shown_.find("Delete 3 marked entries?"), std::string::npos) << shown_;
  EXPECT_NE(shown_.find("Cannot delete full."), std::string::npos) << shown_;
  EXPECT_FALSE(exists("a"));
  EXPECT_FALSE(exists("empty"));
  EXPECT_TRUE(exists("full/inside"));
  EXPECT_TRUE(exists(".."));
}

// What each command asks the main loop to draw: the file rows and status
// line for what stays in the panel, everything when the view changes.
TEST_F(LocalCommandTest, CommandsSayWhichPartsTheyChanged) {
  make_dir("sub");
  read_at("");
  const struct {
    CommandCode command;
    int parts;
  } cases[] = {
      {CMD_NAV_DOWN, REDRAW_ROWS},     {CMD_NAV_HOME, REDRAW_ROWS},
      {CMD_SCROLL_10_RIGHT, REDRAW_ROWS}, {CMD_SELECT_ALL, REDRAW_ROWS},
      {CMD_REREAD, REDRAW_ROWS},       {CMD_SORT_SIZE, REDRAW_ALL},
      {CMD_CHANGE_LOCAL_DRIVE, NO_REDRAW}, {CMD_SWITCH_TO_CC, REDRAW_ALL},
  };
  // Drops the parts left over from read_at and earlier steps, so each case sees only the parts its
  // own command asked for.
  take_redraw_parts();
  for (const auto& c : cases) {
    // CMD_SWITCH_TO_CC leaves the local panel, so the mode is set back before every case.
    display_mode = DM_LOCAL;
    run(c.command, {});
    EXPECT_EQ(take_redraw_parts(), c.parts) << c.command;
  }
  EXPECT_EQ(local_command(CMD_SEARCH), 0);
  EXPECT_EQ(take_redraw_parts(), NO_REDRAW);
}
