#include <climits>

#include "config/messages.h"
#include "config/settings.h"
#include "ftp/site.h"
#include "panels/panel.h"
#include "ui/dialog.h"

int listing_view = VIEW_PARSED;
int remote_hscroll = 0, local_hscroll = 0;
int local_sort = SORT_NAME, local_sort_dir = 1;

void init_panel_state() {
  listing_view = settings.default_dir_mode;
  // Any other view would leave the remote panel blank.
  if (listing_view != VIEW_RAW && listing_view != VIEW_PARSED) {
    message_box(MB_ERROR, msg(M_SETTING_OUT_OF_RANGE), "default-dir-mode", listing_view, VIEW_RAW,
                VIEW_PARSED, VIEW_PARSED);
    listing_view = VIEW_PARSED;
  }
  const int v = settings.default_local_sort;
  local_sort = v >= 0 ? v : v == INT_MIN ? INT_MAX : -v;
  local_sort_dir = v < 0 ? -1 : 1;
}

RemoteDir* remote_panel_dir() {
  if (site.cur_dir < 0 || site.cur_dir >= static_cast<int>(site.dir_cache.size())) return nullptr;
  return &site.dir_cache[site.cur_dir];
}
