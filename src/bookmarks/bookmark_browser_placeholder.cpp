// Placeholder until the bookmark file is read: there is nothing to choose
// and nowhere to save.
#include "bookmarks/bookmark_browser.h"

int bookmark_browser(std::string&, int&, std::string&, std::string&, std::string&) { return 0; }

void add_bookmark(const char*, int, const char*, const char*, const char*) {}
