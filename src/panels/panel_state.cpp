#include <climits>

#include "config/settings.h"
#include "ftp/site.h"
#include "panels/panel.h"

int listing_view = VIEW_PARSED;
int remote_hscroll = 0, local_hscroll = 0;
int local_sort = SORT_NAME, local_sort_dir = 1;

void init_panel_state() {
  listing_view = settings.default_dir_mode;
  const int v = settings.default_local_sort;
  local_sort = v >= 0 ? v : v == INT_MIN ? INT_MAX : -v;
  local_sort_dir = v < 0 ? -1 : 1;
}

RemoteDir* remote_panel_dir() {
  if (site.cur_dir < 0 || site.cur_dir >= static_cast<int>(site.dir_cache.size())) return nullptr;
  return &site.dir_cache[site.cur_dir];
}
