// Placeholder until the panels are drawn: the state exists, the cursor rule
// and the grouped number format come with the panel display.
#include <cstdio>

#include "panels/panel_view.h"

int listing_view = 2;

void scroll_to_cursor() {}

const char* format_size(std::uint32_t n) {
  static char text[16];
  std::snprintf(text, sizeof text, "%11u", static_cast<unsigned>(n));
  return text;
}
