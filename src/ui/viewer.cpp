// The internal text viewer: line table, drawing and the key loop.
#include "ui/viewer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "term/keys.h"
#include "ui/draw.h"
#include "ui/viewer_state.h"
#include "util/text.h"

namespace {
constexpr int TITLE_WIDTH = 50;
constexpr int STATUS_COL = 50;

void draw_status(const Viewer& v, int cols) {
  int width = cols - STATUS_COL;
  if (width <= 0) return;
  // " %s %d/%d %+d ": the shift is never negative, so its sign is always "+".
  std::string status = std::string(" ") + msg(M_VBAR) + " " +
                       std::to_string(std::min(v.top + v.page, v.count)) + "/" +
                       std::to_string(v.count) + " +" + std::to_string(v.shift) + " ";
  status.resize(static_cast<std::size_t>(width), ' ');
  put_text(status.data(), width, 0, STATUS_COL);
}

// One text row: the expanded line from its shift column on, padded to the
// screen width, with the first whole occurrence of the search text marked.
void draw_row(const Viewer& v, int row, int cols, std::string& expanded, std::string& shown) {
  shown.clear();
  int index = v.top + row - 1;
  if (index < v.count) {
    expand_tabs(v.lines[index], expanded, static_cast<std::size_t>(v.shift + cols));
    if (expanded.size() > static_cast<std::size_t>(v.shift))
      shown.assign(expanded, static_cast<std::size_t>(v.shift), static_cast<std::size_t>(cols));
  }
  std::size_t found = v.search.empty() ? std::string::npos : shown.find(v.search);
  shown.resize(static_cast<std::size_t>(cols), ' ');
  put_text_attr(shown.data(), cols, row, 0, settings.colours.viewer_text);
  if (found != std::string::npos)
    put_attr_repeat(settings.colours.viewer_foundtext, static_cast<int>(v.search.size()), row,
                    static_cast<int>(found));
}
}  // namespace

void expand_tabs(const char* line, std::string& out, std::size_t limit) {
  out.clear();
  std::size_t stop = tab_width > 0 ? static_cast<std::size_t>(tab_width) : 1;
  for (const char* p = line; *p != '\0' && out.size() < limit; ++p) {
    if (*p == '\t')
      out.append(stop - out.size() % stop, ' ');
    else
      out.push_back(*p);
  }
}

void text_viewer(const char* const* lines, int count, const char* title) {
  if (title == nullptr) title = "";
  int rows = screen_rows, cols = screen_cols;
  Viewer v = make_viewer(lines, count, rows);
  SavedRect* saved = save_whole_screen();
  fill_box(0, 0, rows - 1, cols - 1, settings.colours.viewer_text);
  put_attr_repeat(settings.colours.viewer_header, cols, 0, 0);
  put_text(title, static_cast<int>(strnlen(title, TITLE_WIDTH)), 0, 0);
  std::string expanded, shown;  // work areas, grown to the longest line
  do {
    draw_status(v, cols);
    for (int row = 1; row < rows; ++row) draw_row(v, row, cols, expanded, shown);
    screen_update();
  } while (!viewer_key(v, get_key()));
  restore_whole_screen(saved);
}

void view_buffer(const char* data, std::size_t length, const char* title) {
  // split_lines counts in an int; anything past that much is not shown.
  length = data == nullptr ? 0 : std::min(length, static_cast<std::size_t>(INT_MAX - 3));
  std::vector<char> copy(length + 3, '\0');
  if (length > 0) std::memcpy(copy.data(), data, length);
  std::replace(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(length), '\0', ' ');
  int end = split_lines(copy.data());
  std::vector<const char*> lines;
  const char* start = copy.data();
  for (int i = 0; i < end; ++i)
    if (copy[static_cast<std::size_t>(i)] == '\0') {
      lines.push_back(start);
      start = copy.data() + i + 1;
    }
  text_viewer(lines.data(), static_cast<int>(lines.size()), title);
}
