/*
 * Formats a printf-style message, splits it at newlines and draws it centred in a filled, framed
 * box sized to the widest line, then updates the screen and returns.
 */
#include "panels/status_popup.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/app.h"
#include "term/layers.h"
#include "term/screen.h"
#include "term/text_width.h"
#include "ui/draw.h"

void status_popup(const char* format, ...) {
  char text[8192];
  va_list ap;
  va_start(ap, format);
  // vsnprintf cuts output longer than 8191 bytes.
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  std::vector<std::string> lines;
  std::string all = text;
  size_t start = 0;
  for (;;) {
    size_t nl = all.find('\n', start);
    lines.push_back(all.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  int widest = 0;
  for (const auto& l : lines) widest = std::max(widest, text_columns(l));
  // The box keeps at least 1 row and 20 columns, and is at most 4 rows and 4 columns smaller than
  // the screen. For example, on 80x24 a three-line, 30-column message gives a top of 8 and a left
  // of 23.
  const int h = std::max(1, std::min<int>(lines.size(), screen_rows - 4));
  const int w = std::max(20, std::min(widest, screen_cols - 4));
  const int top = (screen_rows - h - 4) / 2, left = (screen_cols - w - 4) / 2;
  const int bottom = top + h + 1, right = left + w + 1;
  fill_box(top, left, bottom, right, settings.colours.dialog_box_text);
  draw_frame(top, left, bottom, right);
  for (int k = 0; k < h; k++) {
    // Each line is cut to screen_cols - 6 columns, not to the box width w.
    int len = fit_bytes(lines[k].data(), static_cast<int>(lines[k].size()), screen_cols - 6);
    put_text(lines[k].c_str(), len, top + 1 + k, left + 1);
  }
  note_loose_drawing();
  screen_update();
}
