// Descriptions of the files of a remote directory, from its index file.
#pragma once

// Looks for an index file in the current remote directory; when it is large
// (by size or by the time it would take), asks first. Attaches its
// descriptions unless the user declines. 1 when descriptions were attached.
int offer_descriptions();
