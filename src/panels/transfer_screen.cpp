// The transfer status screen: a frame drawn once per transfer, then numbers,
// bars and times written over it while the data flows.
#include "panels/transfer_screen.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "core/display.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/status_popup.h"
#include "term/screen.h"
#include "term/text_width.h"
#include "ui/format.h"
#include "util/saturate.h"

namespace {

constexpr int LABEL_COL = 13;
constexpr int NUMBER_WIDTH = 11;
constexpr int TIME_OFFSET = 23;  // times stand this far right of the right column
constexpr int RIGHT_COL_MAX = 46;  // the right column of an 80-column screen
constexpr long TIME_LIMIT = 3599999;  // 999:59:59

TransferLayout layout{};          // of the frame drawn last
int connection_rows = 0;          // most connection lines of this transfer so far
// What the status screen showed last, to draw it again on a new screen size.
struct ShownStatus {
  TransferProgress batch, file;
  int files_in_batch = 0, files_done = 0, direction = 0;
  std::string name;
  bool drawn = false;  // figures of the frame on screen, not of an earlier transfer
};
ShownStatus shown_status;
ShownStatus held_status;  // drawn = figures waiting for flush_transfer_status
// The rate shown, of the batch that began at batch_start: the screen's
// own, as a connection may be writing its session's meanwhile.
struct ShownRate {
  double rate = 0;
  double batch_start = -1;
  double when = 0;  // whole seconds
};
ShownRate shown_rate;
// The type the user chose, as the transfer began: a connection logging in
// again on another thread sets its session's anew meanwhile.
int shown_type = TYPE_BINARY;
double last_status_time = 0;      // whole seconds
double last_shown = -1;           // when the progress was drawn last
int last_percent = -1;

std::uint64_t left_of(std::uint64_t total, std::uint64_t done) {
  return total > done ? total - done : 0;
}

long seconds_left(std::uint64_t bytes, double rate) {
  if (!(rate > 0)) return 0;
  return static_cast<long>(std::min(static_cast<double>(bytes) / rate, double(TIME_LIMIT)));
}

// The popup's texts take unsigned long long byte counts.
unsigned long long as_shown(std::uint64_t n) { return static_cast<unsigned long long>(n); }

int text_length(MessageId id) { return static_cast<int>(std::strlen(msg(id))); }

// Parts the layout leaves out have row or column -1; a text stops at the frame.
void put_message(MessageId id, int row, int col) {
  if (row < 0 || col < 0) return;
  put_text(msg(id), std::min(text_length(id), std::max(0, screen_cols - 1 - col)), row, col);
}

// text, then blanks to width columns: a shorter text leaves nothing of a
// longer one behind.
void put_field(const char* text, int width, int row, int col) {
  const int room = std::min(width, std::max(0, screen_cols - 1 - col));
  if (row < 0 || col < 0 || room <= 0) return;
  const int length = fit_bytes(text, static_cast<int>(std::strlen(text)), room);
  const int columns = text_columns(text, length);
  put_text(text, length, row, col);
  put_char_repeat(" ", room - columns, row, col + columns);
}

void put_number(std::uint64_t n, int row, int col) {
  const char* text = format_size(n);
  put_text(text, std::min<int>(std::strlen(text), NUMBER_WIDTH), row, col);
}

// A file count and its label, "1 file done" or "2 files done"; the label is
// padded to the plural's width so that a count going from 1 to 2 and back
// leaves no letters behind.
void put_file_count(std::uint64_t n, int which, int row) {
  const MessageId plural = static_cast<MessageId>(M_TRANSFER_IMAGE01 + which);
  const MessageId singular = static_cast<MessageId>(M_TRANSFER_IMAGE01_ONE + which);
  put_number(n, row, 1);
  std::string label = msg_count(plural, singular, n == 1 ? 1 : 2);
  label.resize(std::max(label.size(), std::strlen(msg(plural))), ' ');
  const int room = std::max(0, screen_cols - 1 - LABEL_COL);
  put_text(label.c_str(), std::min(static_cast<int>(label.size()), room), row, LABEL_COL);
}

void draw_bar(int row, std::uint64_t done, std::uint64_t expected) {
  const int width = screen_cols - 2;
  const int filled = bar_cells(done, expected, width);
  put_char_repeat(msg(M_FILLED), filled, row, 1);
  put_char_repeat(msg(M_SEMIFILLED), width - filled, row, 1 + filled);
}

// Three figures of a block: numbers at the left, times at the right.
void draw_block(int row, const std::uint64_t (&numbers)[3], const long (&times)[3]) {
  if (row < 0) return;
  for (int i = 0; i < 3; ++i) {
    put_number(numbers[i], row + 2 + i, 1);
    if (layout.right >= 0) put_time(times[i], row + 2 + i, layout.right + TIME_OFFSET);
  }
}

int longest_text(std::initializer_list<MessageId> ids) {
  int longest = 0;
  for (MessageId id : ids) longest = std::max(longest, text_length(id));
  return longest;
}

// The longest label left of the times: they share rows with the byte labels.
int left_label_length() {
  return longest_text({M_TRANSFER_IMAGE06, M_TRANSFER_IMAGE07, M_TRANSFER_IMAGE08});
}

// The transfer type shares its row with the first file-count label; it is
// left out where it would run into it.
bool type_fits() {
  return layout.right > LABEL_COL + longest_text({M_TRANSFER_IMAGE01, M_TRANSFER_IMAGE02,
                                                   M_TRANSFER_IMAGE03});
}

// Recomputed about twice a second; in between the rate shown last stands.
double current_rate(const TransferProgress& batch, const TransferProgress& file, double now) {
  const double batch_elapsed = now - batch.start;
  if (batch.start != shown_rate.batch_start) shown_rate = ShownRate{0, batch.start, 0};
  if (now - shown_rate.when > 0.5 && now - file.start != 0 && batch_elapsed > 0) {
    shown_rate.rate = static_cast<double>(batch.transferred + file.transferred) / batch_elapsed;
    shown_rate.when = std::floor(now);
  }
  return shown_rate.rate;
}

void update_process_status(int percent, double rate, double now, int direction) {
  if (now - last_status_time <= 1 || percent == last_percent) return;
  set_process_status(msg(direction == TRANSFER_SEND ? M_UPLOADING1 : M_DOWNLOADING1),
                     site.host.c_str(), percent, rate);
  last_status_time = std::floor(now);
  last_percent = percent;
}

}  // namespace

TransferLayout transfer_layout(int rows, int cols, int rate_label, int left_label, int below) {
  // Where an 80-column screen has it, on wider ones too: the times stay
  // beside the byte counts instead of drifting to the far edge.
  const int right_col = std::min(cols - 34, RIGHT_COL_MAX);
  const int right = right_col > LABEL_COL + left_label ? right_col : -1;
  const int rate_col = rate_label + 2;
  if (rows >= 24) {
    // Each step of k spreads the blocks by four more rows; the help row is
    // 4k + 22, the bottom rule rows - 1.
    int k = std::max(0, (rows - 25) / 5);
    while (k > 0 && rows - 24 - 4 * k < below) --k;
    return TransferLayout{k + 2, 2 * k + 6, 3 * k + 13, 4 * k + 20, right, rate_col, 4 * k + 22};
  }
  if (rows >= 19) return TransferLayout{1, 4, 10, 16, right, rate_col, 17};
  if (rows >= 13) return TransferLayout{1, -1, 4, 10, right, rate_col, 11};
  return TransferLayout{-1, -1, 1, 7, right, rate_col, 8};
}

TransferFigures transfer_figures(const TransferProgress& batch, const TransferProgress& file,
                                 double now, double rate) {
  TransferFigures f{};
  // A file never started (skipped before its data) has no start time.
  f.file_elapsed = file.start > 0 ? std::max(0.0, now - file.start) : 0.0;
  f.batch_elapsed = std::max(0.0, now - batch.start);
  f.position = sat_add(file.resumed, file.transferred);
  f.file_left = left_of(file.expected, f.position);
  f.batch_done = sat_add(sat_add(batch.resumed, batch.transferred), f.position);
  f.batch_left = left_of(batch.expected, f.batch_done);
  f.percent = batch.expected == 0
                  ? 100
                  : static_cast<int>(std::min(100.0, static_cast<double>(f.batch_done) * 100.0 /
                                                         static_cast<double>(batch.expected)));
  f.file_time_left = seconds_left(f.file_left, rate);
  f.batch_time_left = seconds_left(f.batch_left, rate);
  return f;
}

int bar_cells(std::uint64_t done, std::uint64_t expected, int width) {
  if (width <= 0) return 0;
  if (expected == 0) return width;
  // 128 bits: done times the width cannot overflow.
  const unsigned __int128 cells = static_cast<unsigned __int128>(done) * width / expected;
  return cells > static_cast<unsigned>(width) ? width : static_cast<int>(cells);
}

std::string format_time(long seconds) {
  const long s = std::clamp(seconds, 0L, TIME_LIMIT);
  const long hours = s / 3600, minutes = s / 60 % 60, rest = s % 60;
  char text[16];
  if (hours != 0)
    std::snprintf(text, sizeof text, "%3ld:%02ld:%02ld", hours, minutes, rest);
  else
    std::snprintf(text, sizeof text, "    %2ld:%02ld", minutes, rest);
  return text;
}

void put_time(long seconds, int row, int col) {
  const std::string text = format_time(seconds);
  put_text(text.c_str(), static_cast<int>(text.size()), row, col);
}

std::vector<std::string> fit_lines(const std::vector<std::string>& lines, int rows, int width) {
  const std::size_t room = static_cast<std::size_t>(std::max(0, rows));
  const std::size_t shown = lines.size() <= room ? lines.size() : room > 0 ? room - 1 : 0;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < shown; i++) out.push_back(fit_columns(lines[i], width));
  if (shown < lines.size() && room > 0) {
    char more[128];
    std::snprintf(more, sizeof more, msg(M_AND_MORE), static_cast<int>(lines.size() - shown));
    out.push_back(fit_columns(more, width));
  }
  return out;
}

bool transfer_status_recent(double now) {
  return last_shown >= 0 && now >= last_shown && now - last_shown < TRANSFER_REDRAW_INTERVAL;
}

namespace {

TransferLayout current_layout() {
  return transfer_layout(screen_rows, screen_cols, text_length(M_TRANSFER_IMAGE12), left_label_length(),
                         connection_rows);
}

MessageId keys_hint = M_TRANSFER_IMAGE14;

void draw_frame() {
  const int rows = screen_rows, cols = screen_cols;
  layout = current_layout();
  const TransferLayout& l = layout;
  fill_rect(0, 0, rows - 1, cols - 1, Cell{' ', settings.colours.transfer_status});
  if (l.r1 >= 0) {
    for (int i = 0; i < 3; ++i)
      put_message(static_cast<MessageId>(M_TRANSFER_IMAGE01 + i), l.r1 + i, LABEL_COL);
    if (type_fits()) put_message(M_TRANSFER_IMAGE04, l.r1, l.right);
  }
  put_message(M_TRANSFER_IMAGE05, l.r2, 1);
  for (int block : {l.r2, l.r3}) {
    if (block < 0) continue;
    for (int i = 0; i < 3; ++i) {
      put_message(static_cast<MessageId>(M_TRANSFER_IMAGE06 + i), block + 2 + i, LABEL_COL);
      put_message(static_cast<MessageId>(M_TRANSFER_IMAGE09 + i), block + 2 + i, l.right);
    }
    put_char_repeat(msg(M_SEMIFILLED), cols - 2, block + 5, 1);
  }
  put_message(M_TRANSFER_IMAGE12, l.r4, 1);
  put_message(M_TRANSFER_IMAGE13, l.r4, l.rate_col + NUMBER_WIDTH + 1);
  put_message(keys_hint, l.help, 1);
  put_char_repeat(msg(M_HBAR), cols, 0, 0);
  put_char_repeat(msg(M_HBAR), cols, rows - 1, 0);
  screen_update();
  shown_status.drawn = false;
  display_mode = DM_TRANSFER;
}

}  // namespace

void draw_transfer_frame() {
  connection_rows = 0;  // a new transfer
  shown_type = site.chosen_type;
  draw_frame();
}

void show_transfer_status(const TransferProgress& batch, const TransferProgress& file,
                          int files_in_batch, int files_done, const char* name,
                          int display_kind, int direction) {
  const double now = time_now();
  last_shown = now;
  const double rate = current_rate(batch, file, now);
  const TransferFigures f = transfer_figures(batch, file, now, rate);
  update_process_status(f.percent, rate, now, direction);

  if (display_kind == DISPLAY_POPUP) {
    if (batch.expected == 0)
      status_popup(msg(M_BYTES_RECEIVED), as_shown(left_of(file.transferred, file.resumed)));
    else
      status_popup(msg(M_BYTES_REMAIN), as_shown(f.position),
                   as_shown(left_of(batch.expected, f.position)));
    return;
  }

  shown_status = ShownStatus{batch, file, files_in_batch, files_done, direction, name ? name : "", true};
  held_status.drawn = false;
  const TransferLayout& l = layout;
  const int width = std::max(0, screen_cols - 2);
  const int name_length = name ? fit_bytes(name, static_cast<int>(std::strlen(name)), width) : 0;
  const int name_columns = name ? text_columns(name, name_length) : 0;
  put_text(name, name_length, l.r3, 1);
  put_char_repeat(" ", width - name_columns, l.r3, 1 + name_columns);
  // The type chosen: a connection lost meanwhile has none of its own.
  if (l.r1 >= 0 && type_fits())
    put_field(msg(shown_type == TYPE_ASCII ? M_ASCII : M_BINARY), longest_text({M_BINARY, M_ASCII}),
              l.r1, l.right + text_length(M_TRANSFER_IMAGE04) + 1);
  if (l.r2 >= 0) draw_bar(l.r2 + 5, f.batch_done, batch.expected);
  draw_bar(l.r3 + 5, f.position, file.expected);

  const std::uint64_t in_batch = static_cast<std::uint64_t>(std::max(0, files_in_batch));
  const std::uint64_t done = static_cast<std::uint64_t>(std::max(0, files_done));
  if (l.r1 >= 0) {
    const std::uint64_t counts[3] = {in_batch, done, left_of(in_batch, done)};
    for (int i = 0; i < 3; ++i) put_file_count(counts[i], i, l.r1 + i);
  }
  const long batch_elapsed = static_cast<long>(std::min(f.batch_elapsed, double(TIME_LIMIT)));
  const long file_elapsed = static_cast<long>(std::min(f.file_elapsed, double(TIME_LIMIT)));
  draw_block(l.r2, {batch.expected, f.batch_done, f.batch_left},
             {batch_elapsed + f.batch_time_left, batch_elapsed, f.batch_time_left});
  draw_block(l.r3, {file.expected, f.position, f.file_left},
             {file_elapsed + f.file_time_left, file_elapsed, f.file_time_left});
  const bool shown = rate >= 0 && rate < 1e18;
  put_number(shown ? static_cast<std::uint64_t>(rate) : 0, l.r4, l.rate_col);
  screen_update();
}

void hold_transfer_status(const TransferProgress& batch, const TransferProgress& file,
                          int files_in_batch, int files_done, const char* name, int direction) {
  held_status = ShownStatus{batch, file, files_in_batch, files_done, direction, name ? name : "", true};
}

void flush_transfer_status() {
  const ShownStatus s = held_status;
  held_status.drawn = false;
  if (!s.drawn || display_mode != DM_TRANSFER) return;
  show_transfer_status(s.batch, s.file, s.files_in_batch, s.files_done, s.name.c_str(), DISPLAY_SCREEN,
                       s.direction);
}

void show_connection_lines(const std::vector<std::string>& lines) {
  if (display_mode != DM_TRANSFER) return;
  if (static_cast<int>(lines.size()) > connection_rows) {
    connection_rows = static_cast<int>(lines.size());
    if (current_layout() != layout) redraw_transfer_screen();
  }
  const int width = std::max(0, screen_cols - 2);
  const int first = std::max(1, layout.help + 1);
  const std::vector<std::string> shown = fit_lines(lines, screen_rows - 1 - first, width);
  for (int row = first; row < screen_rows - 1; row++) {
    const std::size_t i = static_cast<std::size_t>(row - first);
    put_field(i < shown.size() ? shown[i].c_str() : "", width, row, 1);
  }
  screen_update();
}

int transfer_free_row() { return display_mode == DM_TRANSFER ? layout.r4 + 1 : -1; }

void redraw_transfer_screen() {
  // Figures held back at the end of a file are newer than those shown.
  const ShownStatus s = held_status.drawn ? held_status : shown_status;
  draw_frame();
  if (!s.drawn) return;
  show_transfer_status(s.batch, s.file, s.files_in_batch, s.files_done, s.name.c_str(), DISPLAY_SCREEN,
                       s.direction);
}

void offer_queue_key(bool offered) { keys_hint = offered ? M_TRANSFER_KEYS_QUEUE : M_TRANSFER_IMAGE14; }
