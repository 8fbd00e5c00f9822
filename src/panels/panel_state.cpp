#include <cstdlib>

#include "config/messages.h"
#include "config/settings.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/panel.h"
#include "ui/dialog.h"

int listing_view = VIEW_PARSED;
int remote_hscroll = 0, local_hscroll = 0;
int local_sort = SORT_NAME, local_sort_dir = 1;
RemotePanel remote_panel;

namespace {
void report_out_of_range(const SettingRange& r, int value) {
  message_box(MB_ERROR, msg(M_SETTING_OUT_OF_RANGE), r.key, value, r.lowest, r.highest, r.fallback);
}
}  // namespace

void init_panel_state() {
  // Any other view would leave the remote panel blank, any other sort mode
  // would sort by nothing the user chose.
  fix_setting_ranges(report_out_of_range);
  listing_view = settings.default_dir_mode;
  const int v = settings.default_local_sort;
  local_sort = v >= 0 ? v : -v;
  local_sort_dir = v < 0 ? -1 : 1;
}

void reset_remote_panel() {
  remote_panel.sort = std::abs(settings.default_sort);
  remote_panel.sort_dir = settings.default_sort < 0 ? -1 : 1;
}

RemoteDir* remote_panel_dir() {
  return site.cache.shown();
}
