#include "bookmarks/bookmark_edit.h"

#include <string>

#include "config/messages.h"
#include "term/screen.h"
#include "ui/bell.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"

namespace {
constexpr int FOLDER_NAME_SIZE = FOLDER_NAME_MAX + 1;
// Site and login fields hold their whole text; a path is never cut by editing it.
constexpr int FORM_FIELD_SIZE = 4096;

BookmarkFolder& folder_at(int index) { return bookmarks->folders[static_cast<std::size_t>(index)]; }

// Parses the three form texts into b; 0 when they make a bookmark that
// reads back as typed, 1 when they cannot be split, 2 when they would not
// read back (a path with " :", a user with "/", a blank host ...),
// SITE_BAD_PORT for a port that is no port.
int bookmark_from_texts(const std::string* texts, Bookmark& b) {
  const int site_result = parse_site(texts[0], b.host, b.path, b.port);
  if (site_result != 0) return site_result;
  if (parse_login(texts[1], b.user, b.password, b.flags) != 0) return 1;
  const std::size_t start = texts[2].find_first_not_of(' ');
  b.description = start == std::string::npos ? "" : texts[2].substr(start, DESCRIPTION_MAX);
  const bool blank_host = b.host.find_first_not_of(' ') == std::string::npos;
  return blank_host || !bookmark_round_trips(b) ? 2 : 0;
}
}  // namespace

void beep_refusal() { screen_beep(100, 50); }

int rename_folder(int index) {
  std::string name = folder_at(index).name;
  if (entry_field(msg(M_ENTER_FOLDER_TITLE), name, FOLDER_NAME_SIZE, 0) != EDIT_ACCEPTED) return 0;
  folder_at(index).name = name;
  bookmarks->changed = 1;
  return 1;
}

int add_folder() {
  std::string name;
  if (entry_field(msg(M_NAME_FOLDER), name, FOLDER_NAME_SIZE, 0) != EDIT_ACCEPTED || name.empty())
    return 0;
  bookmarks->folders.push_back(BookmarkFolder{name, {}});
  bookmarks->changed = 1;
  return 1;
}

int delete_folder(int index, int keep) {
  // Loading, choosing and saving all need a folder to exist.
  if (bookmarks->folders.size() <= 1 || index == keep) {
    beep_refusal();
    return 0;
  }
  const BookmarkFolder& folder = folder_at(index);
  if (!folder.members.empty() &&
      !message_box(MB_YESNO, msg(M_DELETE_NONEMPTY_FOLDER), folder.name.c_str()))
    return 0;
  bookmarks->folders.erase(bookmarks->folders.begin() + index);
  bookmarks->changed = 1;
  return 1;
}

int edit_bookmark_form(Bookmark& b, bool is_new) {
  const char* prompts[] = {msg(M_EDIT1), msg(M_EDIT2), msg(M_EDIT3)};
  const int sizes[] = {FORM_FIELD_SIZE, FORM_FIELD_SIZE, DESCRIPTION_MAX + 1};
  std::string texts[] = {is_new ? "" : format_site(b.host, b.path, b.port),
                         is_new ? "*/*/" : format_login(b.user, b.password, b.flags),
                         is_new ? "" : b.description};
  for (;;) {
    if (form_box(3, prompts, texts, sizes) != EDIT_ACCEPTED) return 0;
    if (texts[0].empty()) continue;
    Bookmark typed;
    const int result = bookmark_from_texts(texts, typed);
    if (result == 0) {
      b = std::move(typed);
      bookmarks->changed = 1;
      return 1;
    }
    if (result == SITE_BAD_PORT)
      message_box(MB_ERROR, msg(M_BAD_PORT), texts[0].c_str());
    else if (is_new || result == 2)
      ring_bell(REFUSAL_BELL);
  }
}
