// The bookmark browser: level 1 lists the folders, level 2 the bookmarks of
// the folder opened.
#include "bookmarks/bookmark_browser.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "bookmarks/bookmark_edit.h"
#include "bookmarks/bookmark_window.h"
#include "config/messages.h"
#include "config/settings.h"
#include "panels/refresh.h"
#include "term/key_codes.h"
#include "term/layers.h"
#include "ui/dialog.h"
#include "ui/help.h"

namespace {

std::string folder_title(const std::string& name) {
  const int len = std::snprintf(nullptr, 0, msg(M_FOLDER_TITLE), name.c_str());
  std::string text(static_cast<std::size_t>(std::max(len, 0)), ' ');
  std::snprintf(text.data(), text.size() + 1, msg(M_FOLDER_TITLE), name.c_str());
  return text;
}

class Browser {
 public:
  // The bookmark chosen, if any.
  std::optional<Bookmark> run() {
    // Laid out for the screen as it is, also after a resize.
    auto draw = [this] {
      draw_list_window();
      keep_visible(folder_pos_, list_row_count());
      keep_visible(bookmark_pos_, list_row_count());
      // Forces the next draw_list() to redraw every row and the header, not just the cursor rows.
      changed();
      draw_list();
    };
    // Drawn once here, before the layer takes the lambda, so the frame exists before the first
    // draw_list().
    draw_list_window();
    ScreenLayer layer(draw);
    // Each pass draws what changed, shows it, then dispatches one key; any action that clears
    // open_ ends the loop after that key.
    while (open_) {
      draw_list();
      screen_update();
      handle(get_key());
    }
    // Holds a value only when choose() set it; Esc at folder level leaves it empty.
    return chosen_;
  }

 private:
  // One row of a key table: the key and the member function it runs. Each table ends in {0,
  // nullptr}, and handle() stops at the null function.
  struct Action {
    KeyCode key;
    void (Browser::*run)();
  };
  static const Action folder_actions[];
  static const Action bookmark_actions[];

  static std::vector<BookmarkFolder>& folders() { return bookmarks->folders; }
  // Level 2 shows the folder under the folder cursor, so folder_pos_.cursor must stay a valid
  // index. The store must be loaded and hold at least one folder.
  BookmarkFolder& folder() { return folders()[static_cast<std::size_t>(folder_pos_.cursor)]; }
  std::vector<Bookmark>& members() { return folder().members; }
  // The position and row count of the level shown, so movement and drawing need no level test.
  ListPos& pos() { return level_ == 1 ? folder_pos_ : bookmark_pos_; }
  int count() {
    return static_cast<int>(level_ == 1 ? folders().size() : members().size());
  }

  void handle(KeyCode key);

  // All rows after a change of level, top or content; else, when only the
  // cursor moved, its old and new rows.
  void draw_list() {
    const ListPos now = pos();
    // drawn_level_ is 0 after changed(), and level_ is 1 or 2, so that case always takes the full
    // redraw below.
    if (drawn_level_ == level_ && drawn_.top == now.top) {
      if (drawn_.cursor != now.cursor) {
        // Rows are relative to top. With top 3, an old cursor of 5 and a new one of 6, rows 2 and
        // 3 are redrawn.
        draw_row(drawn_.cursor - now.top);
        draw_row(now.cursor - now.top);
      }
    } else {
      draw_browser_header(level_ == 1 ? std::string(msg(M_CURRENT_BOOKMARKS))
                                      : folder_title(folder().name));
      for (int r = 0; r < list_row_count(); ++r) draw_row(r);
    }
    // Records what is on screen now, for the comparison on the next call.
    drawn_level_ = level_;
    drawn_ = now;
  }

  void draw_row(int r) {
    // Offsets outside the visible list are ignored, so callers may pass rows computed from any
    // cursor.
    if (r < 0 || r >= list_row_count()) return;
    if (level_ == 1) {
      // No capture is needed here, because folders() is static.
      draw_list_row(r, folder_pos_, count(), [](int index, bool on_cursor, int row) {
        draw_text_row("-> " + folders()[static_cast<std::size_t>(index)].name, on_cursor, row);
      });
    } else {
      draw_list_row(r, bookmark_pos_, count(), [this](int index, bool on_cursor, int row) {
        draw_bookmark_row(members()[static_cast<std::size_t>(index)], on_cursor, list_width(),
                          row, LIST_COL);
      });
    }
  }

  // The next draw_list() draws every row.
  void changed() { drawn_level_ = 0; }
  // Takes the 0/1 result of the edit helpers; a cancelled dialog causes no redraw.
  void changed_if(int done) {
    if (done) changed();
  }

  // Swaps the item under the cursor with its neighbour; the cursor follows.
  template <class List>
  void swap_with(List& list, KeyCode direction) {
    // A move past either end swaps nothing, and the cursor then stays. Otherwise the direction key
    // moves the cursor with the item.
    if (!swap_items(list, pos().cursor, direction == KC_UP ? -1 : 1)) return;
    move_in_list(direction, pos(), count(), bookmark_page_size());
    // swap_items only reorders, so the store's changed flag is set here.
    bookmarks->changed = 1;
    changed();
  }

  // -- level 1 --
  void open_folder() {
    level_ = 2;
    // Every folder opens with its cursor on the first bookmark.
    bookmark_pos_ = ListPos{};
  }
  void close() { open_ = false; }
  void folder_help() { show_help(M_HLP_BOOKMARK1); }
  void rename() { changed_if(rename_folder(folder_pos_.cursor)); }
  void insert_folder() { changed_if(add_folder()); }
  void delete_current_folder() {
    // A keep of -1 matches no index, so only the last-folder rule can refuse.
    if (!delete_folder(folder_pos_.cursor, -1)) return;
    after_removal(folder_pos_, count());
    changed();
  }
  void folder_up() { swap_with(folders(), KC_UP); }
  void folder_down() { swap_with(folders(), KC_DOWN); }

  // -- level 2 --
  bool empty() { return members().empty(); }
  // Valid only while the folder is not empty; every caller checks empty() first.
  Bookmark& current() { return members()[static_cast<std::size_t>(bookmark_pos_.cursor)]; }

  void choose() {
    if (empty()) return;
    // A hand-written line may name no host; there is nothing to log in to.
    if (current().host.find_first_not_of(' ') == std::string::npos) return beep_refusal();
    // A copy: bookmark_browser resets the store after run() returns.
    chosen_ = current();
    open_ = false;
  }
  void back() { level_ = 1; }
  void bookmark_help() { show_help(M_HLP_BOOKMARK2); }
  void insert_bookmark() {
    Bookmark b;
    if (!edit_bookmark_form(b, true)) return;
    members().push_back(std::move(b));
    changed();
  }
  void edit_bookmark() {
    // Ctrl-E in an empty folder inserts instead of editing.
    if (empty()) return insert_bookmark();
    changed_if(edit_bookmark_form(current(), false));
  }
  void delete_bookmark() {
    if (empty() || !message_box(MB_YESNO, "%s", msg(M_DELETE_BOOKMARK1))) return;
    // Unlike the folder helpers, this erase sets the changed flag itself, on the next line.
    members().erase(members().begin() + bookmark_pos_.cursor);
    bookmarks->changed = 1;
    after_removal(bookmark_pos_, count());
    changed();
  }
  void bookmark_up() { swap_with(members(), KC_UP); }
  void bookmark_down() { swap_with(members(), KC_DOWN); }
  void move_bookmark() {
    if (empty()) return;
    int from = folder_pos_.cursor;
    const Bookmark moving = current();  // folders may move while the chooser is open
    const int moved = choose_folder_for(moving, &from);
    // The chooser may have added, renamed or deleted folders before this one.
    folder_pos_.cursor = from;
    keep_visible(folder_pos_, bookmark_page_size());
    // Only a completed move removes the bookmark from this folder; 0 leaves it in place.
    if (moved) {
      members().erase(members().begin() + bookmark_pos_.cursor);
      after_removal(bookmark_pos_, count());
    }
    changed();
  }

  // 1: folder list; 2: the bookmarks of the folder under folder_pos_.cursor.
  int level_ = 1;
  ListPos folder_pos_, bookmark_pos_;
  int drawn_level_ = 0;  // 0: nothing drawn yet
  ListPos drawn_;
  bool open_ = true;
  std::optional<Bookmark> chosen_;
};

const Browser::Action Browser::folder_actions[] = {
    {KC_ENTER, &Browser::open_folder},
    {KC_RIGHT, &Browser::open_folder},
    {KC_ESC, &Browser::close},
    {KC_F1, &Browser::folder_help},
    {KC_CTRL_E, &Browser::rename},
    {KC_INSERT, &Browser::insert_folder},
    {KC_DELETE, &Browser::delete_current_folder},
    {KC_CTRL_UP, &Browser::folder_up},
    {KC_CTRL_DOWN, &Browser::folder_down},
    {0, nullptr},
};

// Several keys share an action, such as Esc and Left for back and U or Ctrl-Up for moving up.
const Browser::Action Browser::bookmark_actions[] = {
    {KC_ENTER, &Browser::choose},
    {KC_ESC, &Browser::back},
    {KC_LEFT, &Browser::back},
    {KC_F1, &Browser::bookmark_help},
    {'?', &Browser::bookmark_help},
    {KC_INSERT, &Browser::insert_bookmark},
    {KC_CTRL_E, &Browser::edit_bookmark},
    {KC_DELETE, &Browser::delete_bookmark},
    {KC_CTRL_UP, &Browser::bookmark_up},
    {'U', &Browser::bookmark_up},
    {KC_CTRL_DOWN, &Browser::bookmark_down},
    {'D', &Browser::bookmark_down},
    {KC_CTRL_LEFT, &Browser::move_bookmark},
    {'<', &Browser::move_bookmark},
    {0, nullptr},
};

void Browser::handle(KeyCode key) {
  // A linear search in which the first matching key wins.
  for (const Action* a = level_ == 1 ? folder_actions : bookmark_actions; a->run; ++a)
    if (a->key == key) return (this->*a->run)();
  // Any key that no table row handles goes to move_in_list as cursor movement.
  move_in_list(key, pos(), count(), bookmark_page_size());
}
}  // namespace

// The store exists only during this call. It is loaded, browsed, then saved or discarded, so the
// next load_bookmarks() finds it reset.
int bookmark_browser(std::string& host, int& port, std::string& path, std::string& user,
                     std::string& password) {
  // On a failed load no output is touched, and 0 is returned.
  if (load_bookmarks() != 0) return 0;
  // Only changes made during this browse ask for a save.
  bookmarks->changed = 0;
  const std::optional<Bookmark> chosen = Browser().run();
  refresh_display(REDRAW_ALL);
  if (chosen) {
    host = chosen->host;
    port = chosen->port;
    path = chosen->path;
    // A bookmark without a user logs in with the settings' anonymous name and password; its own
    // password is not used.
    const bool anonymous = chosen->user.empty();
    user = anonymous ? settings.anonymous_name : chosen->user;
    password = anonymous ? settings.anonymous_password : chosen->password;
  }
  // Saving resets the store too, so either branch leaves it empty.
  if (bookmarks->changed && message_box(MB_YESNO, "%s", msg(M_BOOKMARKS_CHANGED)))
    save_bookmarks();
  else
    discard_bookmarks();
  return chosen ? 1 : 0;
}
