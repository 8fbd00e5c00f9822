// The quick search typed into the panels.
#include "panels/quick_search.h"

#include <algorithm>
#include <cstring>

#include "core/app.h"
#include "core/display.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/local_command.h"
#include "panels/panel.h"
#include "panels/refresh.h"
#include "term/text_width.h"

std::string quick_search;

// Capitals are command keys; names are searched without regard to case.
static const char* const SEARCH_CHARACTERS = "0123456789abcdefghijklmnopqrstuvwxyz.-_";

int quick_search_best(int count, const std::function<const char*(int)>& name_at) {
  int best = 0, best_length = 0;
  for (int i = 0; i < count; i++) {
    int length = typed_prefix_bytes(name_at(i), quick_search.c_str());
    if (length > best_length) {
      best = i;
      best_length = length;
    }
  }
  quick_search.resize(best_length);
  return best;
}

int quick_search_first_row(int cursor) { return std::max(cursor - (screen_rows - 5) / 2, 0); }

int quick_search_key(KeyCode key) {
  if (display_mode == DM_CONTROL) return 0;
  if (display_mode == DM_REMOTE && !site.set_up) return 0;
  // In a UTF-8 locale the bytes of other characters come one key at a
  // time; the search goes on when the character is whole.
  static std::string partial;
  const bool multibyte = utf8_text() && key >= 0x80 && key < 256;
  if (!multibyte && (key <= 0 || key >= 256 || !std::strchr(SEARCH_CHARACTERS, key))) return 0;
  if (multibyte) {
    partial += static_cast<char>(key);
    if (partial.size() < static_cast<size_t>(sequence_length(static_cast<unsigned char>(partial[0])))) return 1;
  } else {
    partial = static_cast<char>(key);
  }
  const std::string typed = std::move(partial);
  partial.clear();
  if (static_cast<int>(quick_search.size() + typed.size()) > QUICK_SEARCH_MAX) return 1;
  quick_search += typed;
  if (display_mode == DM_REMOTE && !site.cache.empty()) {
    quick_search_locate(current_dir());
    scroll_to_cursor();
  } else if (display_mode == DM_LOCAL) {
    local_quick_search_locate();
  }
  redraw_later(REDRAW_ROWS);
  return 1;
}
