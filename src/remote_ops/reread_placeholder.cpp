// Placeholder until the re-read after a change exists: the old listing
// stays on screen.
#include "remote_ops/reread.h"

#include "remote_ops/batch_progress.h"

void reread_after_change(const char*) { show_site_in_status(); }
