// The keys of the internal viewer: movement, search, save and help.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "config/messages.h"
#include "term/key_codes.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/help.h"
#include "ui/viewer_state.h"

namespace {
constexpr KeyCode CTRL_F = 6, CTRL_G = 7, CTRL_W = 23;
constexpr KeyCode KC_F2 = KC_F1 + 1, KC_F7 = KC_F1 + 6, KC_SHIFT_F7 = KC_SHIFT_F1 + 6;
constexpr KeyCode KC_CTRL_LEFT = 371, KC_CTRL_RIGHT = 372;
constexpr std::size_t SAVE_CHUNK = 64 * 1024;

// top stays within 0 to last_top. With a last top of 8, PgDn from 0 lands on 8, not 22.
void move_top(Viewer& v, int by) { v.top = std::clamp(v.top + by, 0, v.last_top); }
// shift is capped at VIEWER_MAX_SHIFT whatever the line length, so '>' from 250 gives 256.
void move_shift(Viewer& v, int by) { v.shift = std::clamp(v.shift + by, 0, VIEWER_MAX_SHIFT); }

void line_up(Viewer& v) { move_top(v, -1); }
void line_down(Viewer& v) { move_top(v, 1); }
void page_up(Viewer& v) { move_top(v, -v.page); }
void page_down(Viewer& v) { move_top(v, v.page); }
// Home clears both the scroll and the sideways shift.
void go_home(Viewer& v) { v.top = v.shift = 0; }
void go_end(Viewer& v) { v.top = v.last_top; }
void shift_left(Viewer& v) { move_shift(v, -1); }
void shift_right(Viewer& v) { move_shift(v, 1); }
void shift_left_10(Viewer& v) { move_shift(v, -10); }
void shift_right_10(Viewer& v) { move_shift(v, 10); }

void ask_search(Viewer& v) {
  // A cancelled prompt leaves the previous search text as it was.
  std::string text = v.search;
  // The prompt edits a copy, so cancelling keeps the old search text and does not search.
  if (entry_field(msg(M_ENTER_SEARCHSTRING), text, VIEWER_SEARCH_SIZE, 0) == EDIT_CANCELLED) return;
  v.search = text;
  search_forward(v);
}

void save(Viewer& v) {
  std::string name;
  if (entry_field(msg(M_ENTER_FILENAME_SAVE), name, VIEWER_SAVE_NAME_SIZE, EF_FILE) == EDIT_CANCELLED)
    return;
  // Any failure, whether opening, writing or closing, shows the M_CANNOT_OPEN message with the
  // typed name.
  if (save_lines(name.c_str(), v.lines, v.count) == 0)
    message_box(MB_INFO, "%s", msg(M_FILE_SAVED));
  else
    message_box(MB_ERROR, msg(M_CANNOT_OPEN), name.c_str());
}

void help(Viewer&) { show_help(M_HLP_VIEWER); }

struct ViewerKey {
  KeyCode key;
  void (*act)(Viewer&);
};

// viewer_key scans this table in order and runs the first entry whose key matches. A key not
// listed does nothing.
constexpr ViewerKey viewer_keys[] = {
    {KC_UP, line_up},           {KC_DOWN, line_down},
    {KC_PGUP, page_up},         {KC_PGDN, page_down},
    {KC_HOME, go_home},         {KC_END, go_end},
    {KC_LEFT, shift_left},      {KC_RIGHT, shift_right},
    {'<', shift_left_10},       {KC_CTRL_LEFT, shift_left_10},
    {'>', shift_right_10},      {KC_CTRL_RIGHT, shift_right_10},
    {CTRL_F, ask_search},       {KC_F7, ask_search},
    {CTRL_G, search_forward},   {KC_SHIFT_F7, search_forward},
    {CTRL_W, save},             {KC_F2, save},
    {KC_F1, help},              {'?', help},
};

// Writes all of text, retrying after interruptions and short writes.
int write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // write can take fewer bytes than asked for, so the loop resumes at done. EINTR retries, and a
    // zero or negative result otherwise returns -1.
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
}  // namespace

Viewer make_viewer(const char* const* lines, int count, int rows) {
  Viewer v;
  v.lines = lines;
  v.count = count;
  fit_viewer(v, rows);
  return v;
}

void fit_viewer(Viewer& v, int rows) {
  v.page = rows - 2;
  // At the end the last line and the end mark below it fill the text rows.
  v.last_top = std::max(v.count + 1 - (rows - 1), 0);
  // Keeps the current top in range after a resize.
  v.top = std::min(v.top, v.last_top);
}

int viewer_key(Viewer& v, KeyCode key) {
  // ESC is checked before the table and is the only key that returns 1.
  if (key == KC_ESC) return 1;
  for (const ViewerKey& k : viewer_keys)
    if (k.key == key) {
      k.act(v);
      break;
    }
  return 0;
}

void search_forward(Viewer& v) {
  if (v.search.empty()) return;
  // The search starts below the top line, so repeating it moves on instead of finding the line
  // already on top.
  for (int i = v.top + 1; i < v.count; ++i)
    if (std::strstr(v.lines[i], v.search.c_str()) != nullptr) {
      v.top = std::min(i, v.last_top);
      return;
    }
}

int save_lines(const char* path, const char* const* lines, int count) {
  // O_TRUNC empties an existing file instead of appending to it. The 0666 mode is reduced by the
  // process umask.
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  std::string chunk;
  int failed = 0;
  for (int i = 0; i < count && !failed; ++i) {
    // Lines are gathered into one string and written when it reaches 64 KiB or at the last line.
    // With count 0 nothing is written and the file is left empty.
    chunk.append(lines[i]).push_back('\n');
    if (chunk.size() >= SAVE_CHUNK || i == count - 1) {
      failed = write_all(fd, chunk);
      chunk.clear();
    }
  }
  // A full disk may show only when the data is flushed at close.
  if (close(fd) != 0) failed = -1;
  return failed ? -1 : 0;
}
