/*
 * Draws the control-connection view as a title row with the log's line count, a rule that shows
 * the TLS version when one is in force, then log lines from the one cc_first_shown picks for the
 * scroll position. Each line is coloured by its prefix and padded to full width. Rows past the log
 * are blanked in the reply colour.
 */
#include "panels/cc_view.h"

#include <cstdio>
#include <cstring>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "ftp/cc_log.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "term/screen.h"
#include "term/text_width.h"

static void draw_cc_line(const char* line, int row, int width) {
  const Colours& c = settings.colours;
  Attribute attr = c.controlconn_respline;
  // A "(-)" prefix marks a command and "[-]" a comment; the prefix only picks the colour and is
  // not drawn.
  if (std::strncmp(line, "(-)", 3) == 0) {
    attr = c.controlconn_command;
    line += 3;
  } else if (std::strncmp(line, "[-]", 3) == 0) {
    attr = c.controlconn_comment;
    line += 3;
  }
  // The text is cut to fit width, and the padding counts screen columns, not bytes, since the two
  // can differ.
  const int len = fit_bytes(line, static_cast<int>(std::strlen(line)), width);
  const int columns = text_columns(line, len);
  put_text_attr(line, len, row, 0, attr);
  if (columns < width) put_cell_repeat(Cell{' ', attr}, width - columns, row, columns);
}

// The encryption in force, set into the rule under the title, so that a
// session in clear is never mistaken for an encrypted one.
static void draw_encryption(int cols) {
  if (site.tls_version.empty()) return;
  char text[64];
  std::snprintf(text, sizeof text, msg(M_CC_ENCRYPTED), site.tls_version.get());
  const int length = static_cast<int>(std::strlen(text));
  // Right-aligned on the rule with two cells spare: with 80 columns and 20 bytes of text it starts
  // at column 58; a screen too narrow drops it.
  if (length + 2 <= cols) put_text(text, length, 1, cols - length - 2);
}

void draw_cc_view() {
  const int rows = screen_rows, cols = screen_cols;
  const Attribute header = settings.colours.controlconn_header;
  put_cell_repeat(Cell{' ', header}, cols, 0, 0);
  put_cell_repeat(Cell{' ', header}, cols, 1, 0);
  char title[CC_LINE_MAX + 1];
  std::snprintf(title, sizeof title, msg_count(M_CCLINES, M_CCLINES1, cc_count), cc_count);
  put_text(title, fit_bytes(title, static_cast<int>(std::strlen(title)), cols), 0, 0);
  put_char_repeat(msg(M_HBAR), cols, 1, 0);
  draw_encryption(cols);
  const int first = cc_first_shown(cc_count, cc_scroll, rows);
  for (int r = 2; r < rows; r++) {
    int index = first + r - 2;
    if (index < cc_count)
      draw_cc_line(cc_line(index), r, cols);
    else
      put_cell_repeat(Cell{' ', settings.colours.controlconn_respline}, cols, r, 0);
  }
  screen_update();
}
