// The quick search typed into the panels.
#include "core/quick_search.h"

#include <algorithm>
#include <cstring>

#include "core/app.h"
#include "core/display.h"
#include "ftp/site.h"
#include "panels/local_command.h"
#include "panels/panel.h"
#include "panels/refresh.h"
#include "util/text.h"

// The typed search text; quick_search_best cuts it back to what some name matches.
std::string quick_search;

// Capitals are command keys; names are searched without regard to case.
static const char* const SEARCH_CHARACTERS = "0123456789abcdefghijklmnopqrstuvwxyz.-_";

// Returns the first name sharing the longest prefix with the search, then cuts the search to that
// length; for example, names abc and abd with search abx give 0 and leave ab. With no match, or a
// count of 0, it gives 0 and an empty search.
int quick_search_best(int count, const std::function<const char*(int)>& name_at) {
  int best = 0, best_length = 0;
  for (int i = 0; i < count; i++) {
    int length = prefix_length(name_at(i), quick_search.c_str());
    if (length > best_length) {
      best = i;
      best_length = length;
    }
  }
  quick_search.resize(best_length);
  return best;
}

// Puts the cursor about mid-panel: with 25 rows the first row is cursor - 10, never below 0.
int quick_search_first_row(int cursor) { return std::max(cursor - (screen_rows - 5) / 2, 0); }

int quick_search_key(KeyCode key) {
  if (display_mode == DM_CONTROL) return 0;
  if (display_mode == DM_REMOTE && !site.set_up) return 0;
  // Only the listed characters join the search; any other key goes back to the caller with 0.
  if (key <= 0 || key >= 256 || !std::strchr(SEARCH_CHARACTERS, key)) return 0;
  // A full search still takes the key but adds nothing to it.
  if (static_cast<int>(quick_search.size()) >= QUICK_SEARCH_MAX) return 1;
  quick_search += static_cast<char>(key);
  if (display_mode == DM_REMOTE && !site.dir_cache.empty()) {
    quick_search_locate(current_dir());
    scroll_to_cursor();
  } else if (display_mode == DM_LOCAL) {
    local_quick_search_locate();
  }
  refresh_display(REDRAW_ALL);
  return 1;
}
