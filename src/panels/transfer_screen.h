// The transfer status screen shown while a transfer runs, and the progress
// popup of the quieter transfers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "transfer/transfer2.h"

// Rows of the four blocks and of the key help, the right-hand column and the
// column of the rate. A row or column of -1 is a part left out: a screen
// lower than 24 rows packs the blocks and then drops the file counts and the
// batch block; one too narrow for the times beside the labels drops them.
struct TransferLayout {
  int r1, r2, r3, r4;
  int right;
  int rate_col;
  int help;
  bool operator==(const TransferLayout&) const = default;
};

// The layout of a rows x cols screen; rate_label is the length of the text
// before the rate, left_label that of the longest label left of the times.
// below: rows wanted under the key help (a parallel batch's connections):
// a tall screen spreads its blocks less to leave them, as far as it can.
TransferLayout transfer_layout(int rows, int cols, int rate_label, int left_label, int below = 0);
// Of n lines, those that fit in rows rows, each cut to width: when some do
// not fit, the last row says "and N more" of them instead.
std::vector<std::string> fit_lines(const std::vector<std::string>& lines, int rows, int width);

// The figures shown, derived from the two progress records.
struct TransferFigures {
  double file_elapsed, batch_elapsed;
  std::uint64_t position;  // resumed + transferred of the file
  std::uint64_t file_left;
  std::uint64_t batch_done, batch_left;
  int percent;  // of the batch, 100 when its size is unknown
  long file_time_left, batch_time_left;  // seconds, 0 without a rate
};

TransferFigures transfer_figures(const TransferProgress& batch, const TransferProgress& file,
                                 double now, double rate);

// Filled cells of a progress bar width cells wide; full when expected is 0.
int bar_cells(std::uint64_t done, std::uint64_t expected, int width);

// Seconds in 9 characters, "hhh:mm:ss" with leading zeros blank, at most
// 999:59:59.
std::string format_time(long seconds);
void put_time(long seconds, int row, int col);

void draw_transfer_frame();
// The figures, bars and name over the frame (or the popup's text).
void show_transfer_status(const TransferProgress& batch, const TransferProgress& file,
                          int files_in_batch, int files_done, const char* name,
                          int display_kind, int direction);
// Figures the redraw limit kept off the screen at the end of a file: the
// last ones held are drawn by flush_transfer_status, so that the screen
// a batch ends on shows where it ended.
void hold_transfer_status(const TransferProgress& batch, const TransferProgress& file,
                          int files_in_batch, int files_done, const char* name, int direction);
void flush_transfer_status();
// One line per connection of a parallel batch, in the rows below the key
// help: the frame is laid out again to make room where the screen has it;
// those that still do not fit are counted in the last row.
void show_connection_lines(const std::vector<std::string>& lines);
// The batch being shown can be sent to the transfer queue (B): the key
// help says so until the batch ends.
void offer_queue_key(bool offered);
// The first row below the rate of the transfer screen shown, where the key
// help and the connections' lines stand while it runs; -1 when another
// view is shown.
int transfer_free_row();
// The frame and the figures shown last, laid out for the current screen size.
void redraw_transfer_screen();

// Seconds between two redraws of the progress: on a fast link a redraw for
// every block, or for every file of a batch of small ones, costs more than
// the data (most of it terminal output), and nobody reads figures faster.
constexpr double TRANSFER_REDRAW_INTERVAL = 0.1;
// true when the progress was drawn less than that before now.
bool transfer_status_recent(double now);
