#include "panels/transfer_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "config/message_table.h"
#include "core/display.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "ui/test_ui.h"

TEST(TransferScreen, FormatTime) {
  const std::vector<std::pair<long, const char*>> cases = {
      {0, "     0:00"},      {59, "     0:59"},      {600, "    10:00"},
      {3599, "    59:59"},   {3600, "  1:00:00"},   {378000, "105:00:00"},
      {3599999, "999:59:59"}, {3600000, "999:59:59"}, {-5, "     0:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(format_time(seconds), text) << seconds;
}

TEST(TransferScreen, LayoutFollowsTheScreenHeight) {
  struct Case {
    int rows, cols;
    TransferLayout layout;
  };
  const std::vector<Case> cases = {
      {25, 80, {2, 6, 13, 20, 46, 7, 22}},
      {24, 80, {2, 6, 13, 20, 46, 7, 22}},  // (24 - 25) / 5 truncates to 0
      // Wider screens keep the right column where 80 columns have it, so
      // that the times stay beside the byte counts.
      {50, 132, {7, 16, 28, 40, 46, 7, 42}},
      {25, 200, {2, 6, 13, 20, 46, 7, 22}},
      // Lower screens pack the blocks, then drop the counts and the batch block.
      {23, 80, {1, 4, 10, 16, 46, 7, 17}},
      {19, 80, {1, 4, 10, 16, 46, 7, 17}},
      {18, 80, {1, -1, 4, 10, 46, 7, 11}},
      {13, 80, {1, -1, 4, 10, 46, 7, 11}},
      {12, 80, {-1, -1, 1, 7, 46, 7, 8}},
      {10, 40, {-1, -1, 1, 7, -1, 7, 8}},  // no room for the times beside the labels
      {25, 69, {2, 6, 13, 20, 35, 7, 22}},
      {25, 68, {2, 6, 13, 20, -1, 7, 22}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(transfer_layout(c.rows, c.cols, 5, 21), c.layout) << c.rows << "x" << c.cols;
  // Rows wanted below the key help: a tall screen spreads its blocks less.
  EXPECT_EQ(transfer_layout(30, 100, 5, 21, 2), (TransferLayout{3, 8, 16, 24, 46, 7, 26}));
  EXPECT_EQ(transfer_layout(30, 100, 5, 21, 4), (TransferLayout{2, 6, 13, 20, 46, 7, 22}));
  EXPECT_EQ(transfer_layout(40, 100, 5, 21, 4), (TransferLayout{5, 12, 22, 32, 46, 7, 34}));
  EXPECT_EQ(transfer_layout(25, 100, 5, 21, 9), (TransferLayout{2, 6, 13, 20, 46, 7, 22}));
  // Labels of 12 characters left of the times: 60 columns still show them.
  EXPECT_EQ(transfer_layout(25, 60, 5, 12).right, 26);
  EXPECT_EQ(transfer_layout(25, 59, 5, 12).right, -1);
}

TEST(TransferScreen, BarCells) {
  struct Case {
    std::uint64_t done, expected;
    int width, cells;
  };
  const std::vector<Case> cases = {
      {0, 100, 78, 0},
      {50, 100, 78, 39},
      {99, 100, 78, 77},
      {100, 100, 78, 78},
      {500, 100, 78, 78},  // a file that grew is a full bar, not more
      {0, 0, 78, 78},      // nothing expected: full
      {UINT64_MAX, UINT64_MAX, 78, 78},
      {UINT64_MAX / 2, UINT64_MAX, 78, 38},
      {5, 10, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bar_cells(c.done, c.expected, c.width), c.cells) << c.done << "/" << c.expected;
}

TEST(TransferScreen, Figures) {
  const TransferProgress batch{3000, 0, 1000, 0.0};
  const TransferProgress file{2000, 1000, 500, 10.0};
  TransferFigures f = transfer_figures(batch, file, 20.0, 100.0);
  EXPECT_EQ(f.position, 1500u);
  EXPECT_EQ(f.file_left, 500u);
  EXPECT_EQ(f.batch_done, 2500u);
  EXPECT_EQ(f.batch_left, 500u);
  EXPECT_EQ(f.percent, 83);
  EXPECT_EQ(f.file_time_left, 5);
  EXPECT_EQ(f.batch_time_left, 5);
  EXPECT_DOUBLE_EQ(f.file_elapsed, 10.0);
  EXPECT_DOUBLE_EQ(f.batch_elapsed, 20.0);

  // No rate yet: no estimate. Nothing expected: 100 percent, nothing left.
  f = transfer_figures(TransferProgress{0, 0, 0, 0.0}, file, 20.0, 0.0);
  EXPECT_EQ(f.percent, 100);
  EXPECT_EQ(f.batch_left, 0u);
  EXPECT_EQ(f.file_time_left, 0);
  // A file that never started (skipped before its data) has taken no time.
  EXPECT_DOUBLE_EQ(f.file_elapsed, 10.0);
  f = transfer_figures(batch, TransferProgress{0, 0, 0, 0.0}, 20.0, 0.0);
  EXPECT_DOUBLE_EQ(f.file_elapsed, 0.0);

  // More than expected: nothing left, never above 100 percent; sizes past 4 GiB.
  const TransferProgress big{5000000000ull, 0, 0, 0.0};
  f = transfer_figures(big, TransferProgress{4000000000ull, 0, 6000000000ull, 0.0}, 1.0, 1e-9);
  EXPECT_EQ(f.file_left, 0u);
  EXPECT_EQ(f.batch_left, 0u);
  EXPECT_EQ(f.percent, 100);
  f = transfer_figures(big, TransferProgress{0, 0, 2500000000ull, 0.0}, 1.0, 1e-9);
  EXPECT_EQ(f.percent, 50);
  EXPECT_EQ(f.batch_time_left, 3599999);  // a crawling rate gives the longest time shown
}

class TransferScreenDraw : public UiTest {};

TEST_F(TransferScreenDraw, FrameAndStatus) {
  set_message(M_TRANSFER_IMAGE12, "Rate:");
  set_message(M_TRANSFER_IMAGE06, "bytes in all");
  set_message(M_FILLED, "X");
  set_message(M_SEMIFILLED, ".");
  set_message(M_BINARY, "binary");
  set_message(M_TRANSFER_IMAGE04, "Transfer type:");
  draw_transfer_frame();
  EXPECT_EQ(display_mode, DM_TRANSFER);
  EXPECT_EQ(row_text(0, 0, 3), "---");
  EXPECT_EQ(row_text(screen_rows - 1, 0, 3), "---");
  EXPECT_EQ(row_text(8, 13, 12), "bytes in all");
  EXPECT_EQ(row_text(15, 13, 12), "bytes in all");
  EXPECT_EQ(row_text(11, 1, 3), "...");

  site.transfer_type = TYPE_BINARY;
  const double now = time_now();
  TransferProgress batch{0, 0, 0, now - 1};  // no total: full bars
  TransferProgress file{200, 0, 100, now - 1};
  show_transfer_status(batch, file, 1, 0, "some/file", DISPLAY_SCREEN, TRANSFER_RECEIVE);
  EXPECT_EQ(row_text(13, 0, 11), " some/file ");
  EXPECT_EQ(row_text(11, 1, screen_cols - 2), std::string(screen_cols - 2, 'X'));
  EXPECT_EQ(row_text(18, 1, 40), std::string(39, 'X') + ".");
  EXPECT_EQ(row_text(2, 46 + 15, 6), "binary");
  EXPECT_EQ(row_text(16, 46 + 23, 9), "     0:01");  // time spent on the file
}

TEST_F(TransferScreenDraw, RedrawsAreSpacedOut) {
  const double now = time_now();
  TransferProgress batch{0, 0, 0, now}, file{10, 0, 0, now};
  show_transfer_status(batch, file, 2, 0, "f", DISPLAY_SCREEN, TRANSFER_RECEIVE);
  const double after = time_now();
  EXPECT_TRUE(transfer_status_recent(after));
  EXPECT_FALSE(transfer_status_recent(after + TRANSFER_REDRAW_INTERVAL));
  // A clock set back does not stop the redraws.
  EXPECT_FALSE(transfer_status_recent(now - 60));
}

TEST(TransferScreen, LinesThatDoNotFitAreCountedInTheLastRow) {
  set_message(M_AND_MORE, "and %d more");
  const std::vector<std::string> four = {"[1] a", "[2] b", "[3] c", "[4] d"};
  struct Case {
    int rows;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {6, {"[1] a", "[2] b", "[3] c", "[4] d"}},
      {4, {"[1] a", "[2] b", "[3] c", "[4] d"}},
      {3, {"[1] a", "[2] b", "and 2 more"}},
      {1, {"and 4 more"}},
      {0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> shown;
    for (const std::string& line : fit_lines(four, c.rows, 12)) {
      EXPECT_EQ(line.size(), 12u);
      shown.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(shown, c.shown) << c.rows;
  }
}
