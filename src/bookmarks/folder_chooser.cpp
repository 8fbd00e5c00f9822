// The folder chooser, and the add-bookmark command that uses it.
#include <string>

#include "bookmarks/bookmark_browser.h"
#include "bookmarks/bookmark_edit.h"
#include "bookmarks/bookmark_window.h"
#include "config/messages.h"
#include "config/settings.h"
#include "term/key_codes.h"
#include "term/layers.h"
#include "ui/bell.h"
#include "ui/dialog.h"
#include "ui/draw.h"
#include "ui/edit_line.h"

namespace {
// One more than DESCRIPTION_MAX: the size passed to entry_field.
constexpr int DESCRIPTION_SIZE = DESCRIPTION_MAX + 1;

// A modal list of the store's folders. run saves the screen, draws, and loops on keys until choose
// or cancel sets done_, then restores the screen. from_, when set, is a folder index kept naming
// the same folder across deletions.
class Chooser {
 public:
  explicit Chooser(int* from) : from_(from) {}

  // The chosen folder, or -1.
  int run() {
    // Laid out for the screen as it is, also after a resize.
    auto draw = [this] {
      draw_list_window();
      draw_chooser_title(msg(M_SELECT_FOLDER));
      // The row count may have changed after a resize, so the top is fitted to it before drawing.
      keep_visible(pos_, list_row_count());
      draw_rows();
    };
    SavedRect* saved = save_whole_screen();
    draw();
    {
      // The layer exists only for the key loop, so it is gone before the screen is restored.
      ScreenLayer layer(draw);
      while (!done_) {
        // Rows are redrawn on every pass, because any action may change names, count or cursor.
        draw_rows();
        screen_update();
        handle(get_key());
      }
    }
    restore_whole_screen(saved);
    return chosen_;
  }

 private:
  struct Action {
    KeyCode key;
    void (Chooser::*run)();
  };
  static const Action actions[];

  // Reads the global store on every call, so bookmarks must hold a store while the chooser runs.
  static int count() { return static_cast<int>(bookmarks->folders.size()); }

  void handle(KeyCode key);

  void draw_rows() const {
    for (int r = 0; r < list_row_count(); ++r)
      draw_list_row(r, pos_, count(), [](int index, bool on_cursor, int row) {
        draw_text_row(bookmarks->folders[static_cast<std::size_t>(index)].name, on_cursor, row);
      });
  }

  void choose() {
    chosen_ = pos_.cursor;
    done_ = true;
  }
  void cancel() { done_ = true; }
  void rename() { rename_folder(pos_.cursor); }
  void insert() { add_folder(); }
  void remove() {
    // delete_folder gets the folder to protect (or -1) and may decline, leaving everything as it
    // was. Deleting a folder above from_ shifts from_ down by one, so it still names the same
    // folder.
    if (!delete_folder(pos_.cursor, from_ ? *from_ : -1)) return;
    if (from_ && pos_.cursor < *from_) --*from_;
    after_removal(pos_, count());
  }

  int* from_;
  ListPos pos_;
  int chosen_ = -1;
  bool done_ = false;
};

// Searched in order up to the entry with no function; keys not listed here go to move_in_list.
const Chooser::Action Chooser::actions[] = {
    {KC_ENTER, &Chooser::choose},
    {KC_ESC, &Chooser::cancel},
    {KC_CTRL_E, &Chooser::rename},
    {KC_INSERT, &Chooser::insert},
    {KC_DELETE, &Chooser::remove},
    {0, nullptr},
};

void Chooser::handle(KeyCode key) {
  for (const Action* a = actions; a->run; ++a)
    if (a->key == key) return (this->*a->run)();
  // The result is ignored, so keys that are neither actions nor movements do nothing.
  move_in_list(key, pos_, count(), bookmark_page_size());
}

// One question however many bookmarks the site already has.
int same_site_refused(const Bookmark& b) {
  const Bookmark* same = find_same_site(*bookmarks, b);
  if (same == nullptr) return 0;
  // With save-at-logoff set, a site already stored is refused without asking; otherwise it is
  // refused unless message_box returns nonzero.
  return settings.save_bookmark_at_logoff ||
         !message_box(MB_YESNO, msg(M_ALREADY_BOOKMARKED), same->host.c_str(), same->path.c_str());
}
}  // namespace

int choose_folder_for(const Bookmark& b, int* from) {
  // The chooser never clears the changed flag: edits made before it stay.
  const int chosen = Chooser(from).run();
  // Cancel gives -1: nothing is added and 0 is returned.
  if (chosen < 0) return 0;
  std::vector<Bookmark>& members = bookmarks->folders[static_cast<std::size_t>(chosen)].members;
  // A folder already holding FOLDER_BOOKMARKS_MAX bookmarks refuses the new one with a beep.
  if (static_cast<int>(members.size()) >= FOLDER_BOOKMARKS_MAX) {
    beep_refusal();
    return 0;
  }
  members.push_back(b);
  bookmarks->changed = 1;
  return 1;
}

// The bookmark of a site as logged in: a named login is stored without its
// password, an anonymous one as "*/*/".
Bookmark site_bookmark(const char* host, int port, const char* path, const char* user,
                       const char* description) {
  Bookmark b;
  b.host = host;
  b.port = port;
  // An empty path is stored as "/".
  b.path = *path ? path : "/";
  // The anonymous login name is not stored, so user stays empty.
  if (settings.anonymous_name != user) b.user = user;
  const std::string text = description;
  const std::size_t start = text.find_first_not_of(' ');
  // Leading spaces are dropped and at most DESCRIPTION_MAX characters kept; an all-space
  // description becomes empty.
  b.description = start == std::string::npos ? "" : text.substr(start, DESCRIPTION_MAX);
  return b;
}

int choose_folder(const char* host, int port, const char* path, const char* user,
                  const char* password, const char* description) {
  return choose_folder_for(site_bookmark(host, port, path, user, description), nullptr);
}

void add_bookmark(const char* host, int port, const char* path, const char* user,
                  const char* password) {
  const Bookmark site = site_bookmark(host, port, path, user, "");
  if (!bookmark_round_trips(site)) {
    ring_bell(REFUSAL_BELL);  // it could never be read back
    return;
  }
  // A file that exists but cannot be read stops here; in that case load leaves no store.
  if (load_bookmarks() != 0) return;
  if (same_site_refused(site)) {
    discard_bookmarks();
    return;
  }
  std::string description;
  // Cancelling the description skips the chooser, but the store is still saved or discarded below.
  if (entry_field(msg(M_ENTER_DESC), description, DESCRIPTION_SIZE, 0) != EDIT_CANCELLED)
    choose_folder(host, port, path, user, password, description.c_str());
  // Saved whenever anything changed, including folder edits made in the chooser when no bookmark
  // was added.
  if (bookmarks->changed)
    save_bookmarks();
  else
    discard_bookmarks();
}
