#include "core/edit_inifile.h"

#include <cstdlib>

#include "config/messages.h"
#include "config/settings.h"
#include "panels/browsing_session.h"
#include "panels/refresh.h"
#include "remote_ops/queue_service.h"
#include "term/screen.h"
#include "ui/dialog.h"

int edit_inifile() {
  // The queue's connections read the settings while they run.
  if (queue_running()) {
    message_box(MB_INFO, "%s", msg(M_QUEUE_SETTINGS_BUSY));
    return REDRAW_ALL;
  }
  // The editor's command is the user's own shell text; the path is quoted so
  // that a home directory with blanks or quotes names one file.
  const std::string command = settings.text_editor + " " + shell_quote(settings_path);
  screen_close();
  int status = std::system(command.c_str());
  (void)status;  // whatever the editor did, the file is read again
  // Loaded before the terminal is taken back: the loader's lines on stderr
  // and its wait for a key then use the plain terminal, and the reopened
  // screen is painted afresh over them.
  load_settings();
  site.list_options_refused = false;  // the reloaded settings list with options again
  screen_open();
  return REDRAW_ALL;
}
