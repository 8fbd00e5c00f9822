#include "transfer/transfer_queue.h"

#include <gtest/gtest.h>

TEST(TransferQueueTest, StatesMoveOnlyWhereTheTableSays) {
  struct Case {
    QueueState from;
    QueueEvent event;
    int tries;
    QueueState to;
  };
  const Case cases[] = {
      {QS_WAITING, QE_TAKEN, 0, QS_RUNNING},
      {QS_RUNNING, QE_DONE, 1, QS_DONE},
      {QS_RUNNING, QE_FAILED, 1, QS_FAILED},
      {QS_RUNNING, QE_SKIPPED, 1, QS_SKIPPED},
      {QS_RUNNING, QE_STOPPED, 1, QS_STOPPED},
      // A lost connection: tried again until the tries run out.
      {QS_RUNNING, QE_LOST, 1, QS_WAITING},
      {QS_RUNNING, QE_LOST, QUEUE_TRIES_MAX - 1, QS_WAITING},
      {QS_RUNNING, QE_LOST, QUEUE_TRIES_MAX, QS_FAILED},
      {QS_FAILED, QE_RETRY, QUEUE_TRIES_MAX, QS_WAITING},
      {QS_STOPPED, QE_RETRY, 1, QS_WAITING},
      {QS_SKIPPED, QE_RETRY, 1, QS_WAITING},
      // What may not happen leaves the item where it is.
      {QS_DONE, QE_RETRY, 1, QS_DONE},
      {QS_WAITING, QE_RETRY, 0, QS_WAITING},
      {QS_RUNNING, QE_RETRY, 1, QS_RUNNING},
      {QS_RUNNING, QE_REMOVE, 1, QS_RUNNING},
      {QS_RUNNING, QE_TAKEN, 1, QS_RUNNING},
      {QS_DONE, QE_LOST, 1, QS_DONE},
      {QS_WAITING, QE_DONE, 0, QS_WAITING},
      {QS_REMOVED, QE_RETRY, 0, QS_REMOVED},
      {QS_REMOVED, QE_TAKEN, 0, QS_REMOVED},
      // Anything not running may be removed.
      {QS_WAITING, QE_REMOVE, 0, QS_REMOVED},
      {QS_DONE, QE_REMOVE, 1, QS_REMOVED},
      {QS_FAILED, QE_REMOVE, 1, QS_REMOVED},
      {QS_SKIPPED, QE_REMOVE, 1, QS_REMOVED},
      {QS_STOPPED, QE_REMOVE, 1, QS_REMOVED},
  };
  for (const Case& c : cases)
    EXPECT_EQ(queue_next(c.from, c.event, c.tries), c.to) << c.from << " " << c.event << " " << c.tries;
}

// Rows as shown skip removed items; what the user does to a row happens to
// that row's item only, and only where its state allows.
TEST(TransferQueueTest, RowsActOnTheItemShownAndNothingRunsWhilePaused) {
  TransferQueue queue;
  queue.set_paused(true);
  std::vector<QueueFile> files(3);
  for (int i = 0; i < 3; i++) files[static_cast<std::size_t>(i)].remote_name = "f" + std::to_string(i);
  queue.add_batch(0, files);
  queue.run(4);
  EXPECT_EQ(queue.connections(), 0);
  EXPECT_EQ(queue.rows(), 3u);
  EXPECT_FALSE(queue.retry(0));  // waiting: nothing to retry
  EXPECT_FALSE(queue.stop(0));   // not running
  EXPECT_TRUE(queue.remove(1));
  EXPECT_EQ(queue.rows(), 2u);
  const std::vector<QueueItem> shown = queue.items(0, 10);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].file.remote_name, "f0");
  EXPECT_EQ(shown[1].file.remote_name, "f2");
  EXPECT_FALSE(queue.remove(5));
  const QueueSummary sum = queue.summary();
  EXPECT_EQ(sum.waiting, 2);
  EXPECT_TRUE(sum.active());
  // Left for the next start: both waiting files, under one site.
  queue.add_site(Session{});
  const SavedQueue saved = queue.unfinished();
  EXPECT_EQ(saved.items.size(), 2u);
  EXPECT_EQ(saved.sites.size(), 1u);
  queue.clear();
  EXPECT_EQ(queue.rows(), 0u);
  EXPECT_FALSE(queue.summary().active());
}

TEST(TransferQueueTest, ARateIsShownOnceTheDataHasComeForAMoment) {
  struct Case {
    std::uint64_t bytes;
    double start, now, rate;
  };
  const Case cases[] = {
      {65536, 10.0, 10.000004, 0},  // the first block: no 16 GB/s
      {0, 10.0, 20.0, 0},
      {1000000, 10.0, 12.0, 500000},
  };
  for (const Case& c : cases) {
    TransferProgress file{};
    file.transferred = c.bytes;
    file.start = c.start;
    EXPECT_DOUBLE_EQ(shown_rate(file, c.now), c.rate) << c.bytes << " " << c.now;
  }
}
