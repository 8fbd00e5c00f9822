// Descriptions from an index file attached to the entries of the current
// remote directory.
#pragma once

// Takes entry i of the current directory as index file (fetching it when its
// contents are not in memory) and attaches a description to every entry it
// describes. Returns 0, or the result of the failed fetch.
int attach_descriptions(int i);
// Looks for the first index file (not a directory) of the current directory
// and attaches its descriptions, asking first when it is large by size or by
// the time it would take. 1 when descriptions were attached.
int offer_descriptions();
// After each listing read: offer_descriptions() while descriptions are on
// and the program runs interactively.
void auto_fetch_descriptions();
// The load-descriptions command: the entry under the cursor as index file.
void load_descriptions();
