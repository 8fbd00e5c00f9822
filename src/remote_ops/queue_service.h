// The transfer queue as the user meets it: batches handed to it with the
// browsing session's login, and, at idle moments of the main loop, what
// its connections report (the control log, a line per file that ends, a
// bell per batch that failed, the local panel read again when a file lands
// in it, the brief on the panels' status line); the offer at start of what
// an earlier run left, and the question at F10.
#pragma once
#include <vector>

#include "remote_ops/parallel_state.h"

// files go to the queue as one batch. stopped: they may have been stopped
// on their way, so an upload asks what the server holds and resumes it.
void send_to_queue(int direction, const std::vector<ParallelFile>& files, bool stopped);
// The idle chore: milliseconds until it wants to run again, -1 none.
int queue_task();
// On the main loop, between keys: items an earlier run left for the site
// now logged in to are offered once (and a damaged queue file is told).
void offer_saved_queue();
// F10: with items running or waiting, asks whether to wait for them, leave
// them for the next start or drop them. false: the user stays.
bool settle_queue_at_exit();
// Whether any queued transfer runs (the settings stay as they are then).
bool queue_running();
