// The transfer queue's view: one row per file, with its state, and the
// keys that remove, retry, stop and pause.
#pragma once
#include <string>

#include "term/keys.h"
#include "transfer/transfer_queue.h"

// Shows the queue; Esc goes back to the view it was called from.
void show_queue_view();
void draw_queue_view();
// A key in the queue view: true when it took it.
bool queue_view_key(KeyCode key);
// One row of the view, width columns (exposed for tests).
std::string queue_row_text(const QueueItem& item, int width);
// "Queue: 3 running, 12 waiting, 4.2 MB/s" while something runs or waits
// (or has failed), else "".
std::string queue_brief(const QueueSummary& summary, bool paused);
