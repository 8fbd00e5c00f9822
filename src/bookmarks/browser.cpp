#include "bookmarks/browser.h"

// Bookmarks are not read yet: a start without arguments stays in the
// control-connection view.
void open_bookmark_browser_at_start() {}
