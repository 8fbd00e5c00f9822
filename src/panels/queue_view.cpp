/*
 * Shows the transfer queue over the whole screen: a summary line, one row per queued item with
 * direction, size, state and paths, and a key line. show_queue_view switches display_mode to the
 * queue and remembers the panel to return to; draw_queue_view paints from the queue's summary and
 * the window of items on screen; queue_view_key moves the cursor or acts on the item under it,
 * then redraws. The shared view holds cursor and first row as indexes into the queue's rows, and
 * keep_in_view clamps them at each draw, since the number of rows can change between keys.
 * queue_brief gives the short status text used outside this view.
 */
#include "panels/queue_view.h"

#include <algorithm>
#include <cstdio>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "core/display.h"
#include "panels/refresh.h"
#include "panels/panel.h"
#include "term/key_codes.h"
#include "term/screen.h"
#include "term/text_width.h"
#include "transfer/transfer2.h"
#include "ui/format.h"
#include "util/paths.h"

namespace {

// cursor and first index the queue's rows, not screen rows; back_to is the display mode Esc
// returns to.
struct QueueViewState {
  std::size_t cursor = 0;
  std::size_t first = 0;
  int back_to = DM_REMOTE;
};
QueueViewState view;

// The state column's least width, so that short states line up across rows.
constexpr int STATE_COLUMNS = 28;

// Four rows go to the title, the two rules and the key line; at least one list row is kept even on
// a tiny screen.
int list_rows() { return std::max(1, screen_rows - 4); }

std::string state_text(const QueueItem& item) {
  char text[512];
  switch (item.state) {
    case QS_WAITING: return msg(M_QUEUE_WAITING);
    case QS_RUNNING: {
      // Resumed bytes count as done, so a resumed transfer does not restart at 0%.
      const std::uint64_t at = item.progress.resumed + item.progress.transferred;
      const std::uint64_t whole = item.progress.expected;
      // An unknown expected size shows 0%, and more bytes than expected show 100: at 150 of 100
      // gives min(100, 150) = 100.
      const int percent = whole == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(100, at * 100 / whole));
      std::snprintf(text, sizeof text, msg(M_QUEUE_RUNNING), percent, short_size(item.rate).c_str());
      return text;
    }
    case QS_DONE: return msg(M_QUEUE_DONE);
    case QS_FAILED: std::snprintf(text, sizeof text, msg(M_QUEUE_FAILED), item.reason.c_str()); return text;
    case QS_SKIPPED: std::snprintf(text, sizeof text, msg(M_QUEUE_SKIPPED), item.reason.c_str()); return text;
    case QS_STOPPED: std::snprintf(text, sizeof text, msg(M_QUEUE_STOPPED), item.reason.c_str()); return text;
    case QS_REMOVED: break;
  }
  return "";
}

// The cursor kept on the list, and the list's first row on screen so that
// the cursor is shown.
void keep_in_view(std::size_t rows) {
  // An empty queue puts both on 0; without this, rows - 1 below would wrap the unsigned size.
  if (rows == 0) {
    view.cursor = view.first = 0;
    return;
  }
  view.cursor = std::min(view.cursor, rows - 1);
  const auto shown = static_cast<std::size_t>(list_rows());
  if (view.cursor < view.first) view.first = view.cursor;
  // With 20 rows shown and the cursor at 25 from first 0, first becomes 6, putting the cursor on
  // the last row.
  if (view.cursor >= view.first + shown) view.first = view.cursor - shown + 1;
  // first never passes rows - shown, so no row stays empty while items remain: 30 rows on 20 lines
  // give first at most 10.
  view.first = std::min(view.first, rows > shown ? rows - shown : 0);
}

void move_cursor(long by) {
  const std::size_t rows = transfer_queue().rows();
  if (rows == 0) return;
  // Worked in signed long so that moving up past 0 clamps to 0 rather than wrapping the unsigned
  // cursor.
  const long at = static_cast<long>(view.cursor) + by;
  view.cursor = static_cast<std::size_t>(std::clamp(at, 0L, static_cast<long>(rows) - 1));
}

}  // namespace

std::string queue_brief(const QueueSummary& summary, bool paused) {
  // With nothing running or waiting and no failures the brief is empty.
  if (!summary.active() && summary.failed == 0) return "";
  char text[256];
  std::snprintf(text, sizeof text, msg(M_QUEUE_BRIEF), summary.running, summary.waiting,
                short_size(summary.rate).c_str());
  std::string brief = text;
  if (summary.failed > 0) {
    std::snprintf(text, sizeof text, msg(M_QUEUE_BRIEF_FAILED), summary.failed);
    brief += text;
  }
  if (paused) brief += msg(M_QUEUE_BRIEF_PAUSED);
  return brief;
}

std::string queue_row_text(const QueueItem& item, int width) {
  const QueueFile& f = item.file;
  std::string remote = f.remote_dir;
  path_join(remote, f.remote_name);
  std::string local = f.local_dir;
  path_join(local, f.local_name);
  const bool up = f.direction == TRANSFER_SEND;
  std::string row = fit_columns(msg(up ? M_QUEUE_UP : M_QUEUE_DOWN), 4);
  // A negative (unknown) size shows as 0.
  row += format_size(static_cast<std::uint64_t>(std::max<std::int64_t>(f.size, 0)));
  // A reason is worth more than the paths: the whole of it up to half the row.
  const std::string state = state_text(item);
  // The state takes at least STATE_COLUMNS and grows to half the width: a 50-column state on an
  // 80-column row gets max(28, min(50, 40)) = 40.
  row += "  " + fit_columns(state, std::max(STATE_COLUMNS, std::min(text_columns(state), width / 2))) + "  ";
  // The remote path first, where the row is cut last.
  row += remote + (up ? " <- " : " -> ") + local;
  return fit_columns(row, width);
}

void show_queue_view() {
  // Entering again from the queue keeps the earlier back_to; any mode other than the local panel
  // returns to the remote one.
  if (display_mode != DM_QUEUE) view.back_to = display_mode == DM_LOCAL ? DM_LOCAL : DM_REMOTE;
  display_mode = DM_QUEUE;
}

void draw_queue_view() {
  TransferQueue& queue = transfer_queue();
  const QueueSummary sum = queue.summary();
  const std::size_t rows = queue.rows();
  keep_in_view(rows);
  char line[512];
  std::snprintf(line, sizeof line, msg(M_QUEUE_SUMMARY), sum.running, sum.waiting, sum.done, sum.failed,
                sum.skipped, sum.stopped);
  std::string top = std::string(msg(M_QUEUE_TITLE)) + ": " + line;
  if (queue.paused()) top += msg(M_QUEUE_BRIEF_PAUSED);
  const std::string head = fit_columns(top, screen_cols);
  put_text_attr(head.c_str(), static_cast<int>(head.size()), 0, 0, settings.colours.status);
  put_char_repeat(msg(M_HBAR), screen_cols, 1, 0);
  // Only the items in the visible window are fetched.
  const std::vector<QueueItem> items = queue.items(view.first, static_cast<std::size_t>(list_rows()));
  for (int r = 0; r < list_rows(); r++) {
    const auto i = static_cast<std::size_t>(r);
    std::string text;
    if (i < items.size())
      text = queue_row_text(items[i], screen_cols);
    else
      text = fit_columns(rows == 0 && r == 0 ? msg(M_QUEUE_EMPTY) : "", screen_cols);
    const bool under_cursor = i < items.size() && view.first + i == view.cursor;
    put_text_attr(text.c_str(), static_cast<int>(text.size()), 2 + r, 0,
                  under_cursor ? settings.colours.pointer : settings.colours.regular_file);
  }
  put_char_repeat(msg(M_HBAR), screen_cols, screen_rows - 2, 0);
  const std::string keys = fit_columns(msg(M_QUEUE_KEYS), screen_cols);
  put_text_attr(keys.c_str(), static_cast<int>(keys.size()), screen_rows - 1, 0, settings.colours.help);
  screen_update();
}

bool queue_view_key(KeyCode key) {
  TransferQueue& queue = transfer_queue();
  const long page = list_rows();
  switch (key) {
    case KC_UP: move_cursor(-1); break;
    case KC_DOWN: move_cursor(1); break;
    case KC_PGUP: move_cursor(-page); break;
    case KC_PGDN: move_cursor(page); break;
    case KC_HOME: view.cursor = 0; break;
    // End on an empty queue leaves the cursor on 0.
    case KC_END: view.cursor = queue.rows() == 0 ? 0 : queue.rows() - 1; break;
    case KC_DELETE:
    case KC_F1 + 7:  // f8, as delete elsewhere
      // The cursor's row index names the item; a refused remove, retry or stop gives a beep.
      if (!queue.remove(view.cursor)) screen_beep(100, 50);
      break;
    case 'R':
    case 'r':
      if (!queue.retry(view.cursor)) screen_beep(100, 50);
      break;
    case 'S':
    case 's':
      if (!queue.stop(view.cursor)) screen_beep(100, 50);
      break;
    case 'P':
    case 'p': queue.set_paused(!queue.paused()); break;
    case KC_ESC:
      display_mode = view.back_to;
      // The panels were drawn over, so the whole screen is redrawn on return.
      redraw_later(REDRAW_ALL);
      return true;
    // Other keys return false, unhandled and without a redraw, so the caller can act on them.
    default: return false;
  }
  draw_queue_view();
  return true;
}
