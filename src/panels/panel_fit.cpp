// Both panels after the screen changed size: each cursor stays in view and
// a taller screen shows more entries rather than empty rows.
#include <algorithm>

#include "core/app.h"
#include "panels/local_dir.h"
#include "panels/panel.h"

void fit_panels_to_screen() {
  scroll_to_cursor();
  // The local panel's last file row is screen_rows - 5 rows below its first.
  LocalDir& d = local_dir;
  const int reach = std::max(0, screen_rows - 5);
  d.first = std::clamp(d.first, std::max(0, d.cursor - reach), std::max(0, d.cursor));
  d.first = filled_first(d.first, entries_held(d), screen_rows);
}
