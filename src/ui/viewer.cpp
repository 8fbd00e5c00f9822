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
#include "term/layers.h"
#include "term/text_width.h"
#include "ui/dialog.h"
#include "ui/draw.h"
#include "ui/viewer_state.h"
#include "util/text.h"

namespace {
constexpr int TITLE_WIDTH = 50;
constexpr int STATUS_COL = 50;

// The status counts up to the last line on the screen, of the text rows 1
// to rows - 1.
void draw_status(const Viewer& v, int rows, int cols) {
  int width = cols - STATUS_COL;
  if (width <= 0) return;
  // " %s %d/%d %+d ": the shift is never negative, so its sign is always "+".
  std::string status = std::string(" ") + msg(M_VBAR) + " " +
                       std::to_string(std::min(v.top + rows - 1, v.count)) + "/" +
                       std::to_string(v.count) + " +" + std::to_string(v.shift) + " ";
  status.resize(static_cast<std::size_t>(width), ' ');
  put_text(status.data(), width, 0, STATUS_COL);
}

// One text row: the expanded line from its shift character on, padded to
// the screen width, with the first whole occurrence of the search text marked.
void draw_row(const Viewer& v, int row, int cols, std::string& expanded, std::string& shown) {
  shown.clear();
  int index = v.top + row - 1;
  if (index == v.count) {  // the end mark, in the header's colour: no line of the file
    shown.assign(static_cast<std::size_t>(std::max(cols, 0)), ' ');
    put_text_attr(shown.data(), static_cast<int>(shown.size()), row, 0, settings.colours.viewer_text);
    const char* mark = msg(M_VIEWER_END_MARK);
    put_text_attr(mark, fit_bytes(mark, static_cast<int>(std::strlen(mark)), cols), row, 0,
                  settings.colours.viewer_header);
    return;
  }
  if (index < v.count) {
    expand_tabs(v.lines[index], expanded, static_cast<std::size_t>(v.shift + cols));
    const int size = static_cast<int>(expanded.size());
    const int from = skip_chars(expanded.data(), size, v.shift);
    shown.assign(expanded, static_cast<std::size_t>(from),
                 static_cast<std::size_t>(fit_bytes(expanded.data() + from, size - from, cols)));
  }
  std::size_t found = v.search.empty() ? std::string::npos : shown.find(v.search);
  const int found_col = found == std::string::npos ? -1 : text_columns(shown.data(), static_cast<int>(found));
  shown.append(static_cast<std::size_t>(std::max(cols - text_columns(shown), 0)), ' ');
  put_text_attr(shown.data(), static_cast<int>(shown.size()), row, 0, settings.colours.viewer_text);
  if (found_col >= 0)
    put_attr_repeat(settings.colours.viewer_foundtext, text_columns(v.search), row, found_col);
}
}  // namespace

void expand_tabs(const char* line, std::string& out, std::size_t limit) {
  out.clear();
  const int stop = tab_width > 0 ? tab_width : 1;
  const int len = static_cast<int>(std::strlen(line));
  int column = 0;  // tab stops count in columns, whatever the bytes
  for (int at = 0; at < len && static_cast<std::size_t>(column) < limit;) {
    if (line[at] == '\t') {
      const int blanks = stop - column % stop;
      out.append(static_cast<std::size_t>(blanks), ' ');
      column += blanks;
      ++at;
      continue;
    }
    const TextChar c = char_at(line, len, at);
    out.append(line + at, static_cast<std::size_t>(c.bytes));
    column += char_columns(c.code);
    at += c.bytes;
  }
}

void text_viewer(const char* const* lines, int count, const char* title) {
  if (title == nullptr) title = "";
  Viewer v = make_viewer(lines, count, screen_rows);
  std::string expanded, shown;  // work areas, grown to the longest line
  auto draw_text = [&] {
    draw_status(v, screen_rows, screen_cols);
    for (int row = 1; row < screen_rows; ++row) draw_row(v, row, screen_cols, expanded, shown);
  };
  // Laid out for the screen as it is, also after a resize.
  auto draw = [&] {
    fit_viewer(v, screen_rows);
    fill_box(0, 0, screen_rows - 1, screen_cols - 1, settings.colours.viewer_text);
    put_attr_repeat(settings.colours.viewer_header, screen_cols, 0, 0);
    put_text(title, fit_bytes(title, static_cast<int>(std::strlen(title)), TITLE_WIDTH), 0, 0);
    draw_text();
  };
  SavedRect* saved = save_whole_screen();
  draw();
  {
    ScreenLayer layer(draw);
    do {
      draw_text();
      screen_update();
    } while (!viewer_key(v, get_idle_key()));
  }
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
  // A line break ends the line before it and starts none: "a\n" is one
  // line, an empty file none.
  if (!lines.empty() && *lines.back() == '\0') lines.pop_back();
  text_viewer(lines.data(), static_cast<int>(lines.size()), title);
}

void view_file_text(const std::string& data, const char* name) {
  if (data.empty())
    message_box(MB_INFO, msg(M_FILE_EMPTY), name);
  else
    view_buffer(data.data(), data.size(), name);
}
