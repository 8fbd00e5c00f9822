// The remote panel: file rows, bottom line and status line, and the parts
// of them that the local panel shares (frame, status line, row colours).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"
#include "panels/queue_view.h"
#include "panels/quick_search.h"
#include "term/text_width.h"

namespace {

// Row buffers are ROW_TEXT_MAX + 1 bytes to leave room for the terminating null; snprintf cuts
// longer rows there, and raw_row_text cuts its string to the same length, so a 3000-byte raw line
// comes out as 1023 bytes.
constexpr int ROW_TEXT_MAX = 1023;  // longer rows are cut here
// The attribute of the blank rows drawn while no site is set up.
constexpr Attribute PLAIN = 0x07;

// What is left of text once hscroll characters are hidden.
const char* shifted(const char* text, int hscroll) {
  // A scroll past the end of the text leaves its empty tail: a name scrolled by 99 shows nothing.
  return text + skip_chars(text, static_cast<int>(std::strlen(text)), hscroll);
}

// Four colours apply under the cursor and four elsewhere, picked by whether the entry is marked
// and whether it is a directory.
Attribute row_colour(const FileEntry& entry, bool under_cursor) {
  const Colours& c = settings.colours;
  const bool marked = entry.flags & FE_MARKED, dir = entry.flags & FE_DIR;
  if (under_cursor) return marked ? (dir ? c.pointer_marked_dir : c.pointer_marked)
                                  : (dir ? c.pointer_dir : c.pointer);
  return marked ? (dir ? c.marked_dir : c.marked) : (dir ? c.dir : c.regular_file);
}

// text_columns: the columns the row's own text takes.
void draw_description(const FileEntry& entry, int text_columns, bool under_cursor, int row) {
  // Descriptions show only when the setting is exactly 1 and the parsed view is on, so raw and
  // unknown views never get one.
  if (settings.descriptions_on != 1 || listing_view != VIEW_PARSED || entry.description == nullptr)
    return;
  const char* shown = shifted(entry.description, remote_hscroll);
  // The description starts two columns past the row's text and stops at the right edge: a
  // 32-column row on an 80-column screen puts it at column 34, with 46 columns of room.
  const int count = fit_bytes(shown, static_cast<int>(std::strlen(shown)), screen_cols - text_columns - 2);
  // Nothing is drawn when the scroll has hidden the whole description or the row leaves no room.
  if (count <= 0) return;
  const Colours& c = settings.colours;
  put_text_attr(shown, count, row, text_columns + 2, under_cursor ? c.pointer_desc : c.file_description);
}

void draw_remote_row(const RemoteDir* dir, int index, int row, const std::tm& now) {
  // Rows past the listing, or drawn with no directory at all, are blanked in the plain file
  // colour.
  if (dir == nullptr || index < 0 || index >= entries_held(*dir)) {
    draw_entry_row(nullptr, false, "", row);
    return;
  }
  const FileEntry& entry = dir->entries[index];
  const bool under_cursor = index == dir->cursor;
  std::string text = remote_row_text(entry, listing_view, remote_hscroll, now);
  // The columns are measured before the text is moved into draw_entry_row, because the description
  // is placed after them.
  const int columns = text_columns(text);
  draw_entry_row(&entry, under_cursor, std::move(text), row);
  draw_description(entry, columns, under_cursor, row);
}

// Truncating division, capped at INT_MAX so that the %d of the status formats stays in range: 6144
// bytes give 6.
int kilobytes(std::int64_t bytes) {
  return static_cast<int>(std::min<std::int64_t>(bytes / 1024, INT_MAX));
}

}  // namespace

void put_panel_line(const std::string& text, int row) {
  const std::string line = fit_columns(text, screen_cols);
  put_text(line.c_str(), static_cast<int>(line.size()), row, 0);
}

void draw_entry_row(const FileEntry* entry, bool under_cursor, std::string text, int row) {
  if (entry == nullptr) {
    put_cell_repeat(Cell{' ', settings.colours.regular_file}, screen_cols, row, 0);
    return;
  }
  const std::string shown = fit_columns(text, screen_cols);
  put_text_attr(shown.c_str(), static_cast<int>(shown.size()), row, 0, row_colour(*entry, under_cursor));
}

std::string raw_row_text(const FileEntry& entry, int hscroll) {
  // The raw listing line from its hscroll-th character on; a negative scroll counts as none.
  std::string text = shifted(entry.raw_line, std::max(hscroll, 0));
  if (text.size() > ROW_TEXT_MAX) text.resize(ROW_TEXT_MAX);
  return text;
}

std::string remote_row_text(const FileEntry& entry, int view, int hscroll, const std::tm& now) {
  if (view == VIEW_RAW) return raw_row_text(entry, hscroll);
  if (view != VIEW_PARSED) return "";
  return entry_row_text(entry, hscroll, now);
}

std::tm local_now() {
  const std::time_t clock = std::time(nullptr);
  std::tm now{};
  // localtime_r fills the caller's struct rather than a shared static one.
  localtime_r(&clock, &now);
  return now;
}

// A date this far ahead is shown with its year: a server's clock a little
// fast keeps the time of day, a year 9999 is not shown as this year's.
constexpr long long FUTURE_CLOCK_MONTHS = 12;

std::string entry_row_text(const FileEntry& entry, int hscroll, const std::tm& now) {
  hscroll = std::max(hscroll, 0);
  const std::tm& t = entry.time;
  // Whole months from the entry's date to now, ignoring days. With now in June 2024, November 2023
  // gives 7 and July 2025 gives -13, and both show their year; January 2025 gives -7 and keeps its
  // time of day.
  const long long months = (now.tm_year * 12LL + now.tm_mon) - (t.tm_year * 12LL + t.tm_mon);
  char text[ROW_TEXT_MAX + 1];
  const char* name = shifted(entry.name, hscroll);
  // A date the listing did not give is not made up: no "Jan  1  1900" for
  // "..", no "0:00" for a recent date listed with its year.
  if (entry.flags & FE_NO_DATE)
    std::snprintf(text, sizeof text, "%12s %s %s %s", "", format_entry_size(entry.size), msg(M_VBAR), name);
  else if (months > 6 || months < -FUTURE_CLOCK_MONTHS || (entry.flags & FE_NO_CLOCK))
    std::snprintf(text, sizeof text, "%3s %2d  %4d %s %s %s", month_name(t.tm_mon), t.tm_mday,
                  t.tm_year + 1900, format_entry_size(entry.size), msg(M_VBAR), name);
  else
    std::snprintf(text, sizeof text, "%3s %2d %2d:%02d %s %s %s", month_name(t.tm_mon), t.tm_mday,
                  t.tm_hour, t.tm_min, format_entry_size(entry.size), msg(M_VBAR), name);
  return text;
}

void draw_panel_frame(Attribute attr) {
  const int bottom = screen_rows - 1;
  // All four lines take the attribute first. The top and bottom lines then get spaces, and the
  // second and second-last lines get the bar character from the messages.
  for (int row : {0, 1, bottom - 1, bottom}) put_attr_repeat(attr, screen_cols, row, 0);
  for (int row : {0, bottom}) put_char_repeat(" ", screen_cols, row, 0);
  for (int row : {1, bottom - 1}) put_char_repeat(msg(M_HBAR), screen_cols, row, 0);
}

void draw_remote_files() {
  // Files fill rows 2 to screen_rows - 3, between the two frame lines at the top and the two at
  // the bottom.
  const int file_rows = screen_rows - 4;
  std::string bottom;
  if (!site.set_up) {
    for (int r = 0; r < file_rows; r++) put_cell_repeat(Cell{' ', PLAIN}, screen_cols, 2 + r, 0);
    char welcome[ROW_TEXT_MAX + 1];
    std::snprintf(welcome, sizeof welcome, msg(M_WELCOME), TARN_VERSION);
    bottom = welcome;
  } else {
    const RemoteDir* dir = remote_panel_dir();
    // The time is taken once, so every row of this draw judges recent and old dates against the
    // same moment.
    const std::tm now = local_now();
    const int first = dir != nullptr ? dir->first : 0;
    // Row r shows entry first + r; indexes beyond the listing come out blank.
    for (int r = 0; r < file_rows; r++) draw_remote_row(dir, first + r, 2 + r, now);
    bottom = " " + site.host + ":" + (dir != nullptr ? dir->path : "");
  }
  put_panel_line(bottom, screen_rows - 1);
  screen_update();
}

void draw_remote_status() {
  // Without a site the totals stay zero. The not-connected form is used only for a site that is
  // set up but has no connection.
  const RemoteDir* dir = site.set_up ? remote_panel_dir() : nullptr;
  // A listing kept from a closed connection is no longer the server's word.
  draw_panel_status(dir != nullptr ? panel_totals(*dir) : PanelTotals{}, site.set_up && !site.connected);
}

// "2 files", "2 directories" when only directories are marked, or
// "3 files, 1 directory".
std::string marked_text(const PanelTotals& totals) {
  // One marked file and two marked directories give "1 file, 2 directories". With no marked
  // directories only the file count is given, even "0 files".
  const std::string files = count_text(M_N_FILES, M_N_FILES1, totals.marked);
  if (totals.marked_dirs == 0) return files;
  const std::string dirs = count_text(M_N_DIRS, M_N_DIRS1, totals.marked_dirs);
  if (totals.marked == 0) return dirs;
  char both[ROW_TEXT_MAX + 1];
  std::snprintf(both, sizeof both, msg(M_MARKED_FILES_AND_DIRS), files.c_str(), dirs.c_str());
  return both;
}

void draw_panel_status(const PanelTotals& totals, bool not_connected) {
  char line[ROW_TEXT_MAX + 1];
  const std::string files = count_text(M_N_FILES, M_N_FILES1, totals.files);
  const std::string marked = marked_text(totals);
  if (not_connected)
    std::snprintf(line, sizeof line, msg(M_NOT_CONNECTED_PANEL), files.c_str(), kilobytes(totals.bytes),
                  marked.c_str(), kilobytes(totals.marked_bytes));
  else
    std::snprintf(line, sizeof line, msg(M_STATUS), files.c_str(), kilobytes(totals.bytes),
                  msg(site.chosen_type == TYPE_ASCII ? M_STATUS_ASC : M_STATUS_BIN), marked.c_str(),
                  kilobytes(totals.marked_bytes));
  put_panel_line(line, 0);
  // The second-last frame line is redrawn as bars first, so a search that has ended leaves none of
  // its text behind.
  const int search_row = screen_rows - 2;
  put_char_repeat(msg(M_HBAR), screen_cols, search_row, 0);
  // search_end is the column after the search text plus one space. " Search: a. " at column 4 sets
  // it to 17, which leaves 80 - 2 - 17 = 61 columns for the queue brief on an 80-column screen.
  int search_end = 4;
  if (!quick_search.empty()) {
    std::snprintf(line, sizeof line, msg(M_QUICK_SEARCH), quick_search.c_str());
    const int len = fit_bytes(line, static_cast<int>(std::strlen(line)), screen_cols - 4);
    if (len > 0) put_text(line, len, search_row, 4);
    search_end += text_columns(std::string(line, static_cast<std::size_t>(std::max(len, 0)))) + 1;
  }
  // The queue in brief at the right, where the quick search leaves room.
  const std::string brief = queue_brief(transfer_queue().summary(), transfer_queue().paused());
  const int room = screen_cols - 2 - search_end;
  if (!brief.empty() && room > 0) {
    // The brief is right-aligned to end two columns before the edge, and is cut to the room when
    // it is longer.
    const int width = std::min(room, text_columns(brief));
    const std::string shown = fit_columns(brief, width);
    put_text(shown.c_str(), static_cast<int>(shown.size()), search_row, screen_cols - 2 - width);
  }
  screen_update();
}
