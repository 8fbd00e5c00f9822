#include "core/edit_inifile.h"

#include <cstdlib>

#include "config/messages.h"
#include "config/settings.h"
#include "panels/browsing_session.h"
#include "panels/refresh.h"
#include "term/screen.h"
#include "ui/dialog.h"

int edit_inifile() {
  // The editor's command is the user's own shell text; the path is quoted so
  // that a home directory with blanks or quotes names one file.
  const std::string command = settings.text_editor + " " + shell_quote(settings_path);
  screen_close();
  int status = std::system(command.c_str());
  (void)status;  // whatever the editor did, the file is read again
  // Loaded before the terminal is taken back: the loader's lines on stderr
  // and its wait for a key then use the plain terminal, and the reopened
  // screen is painted afresh over them.
  // A file the editor left unreadable or broken does not end the run
  // (transfers may be under way in the queue): the settings before stay.
  const Settings before = settings;
  const int read = read_settings(system_identity);
  if (read != SETTINGS_OK) settings = before;
  site.list_options_refused = false;  // the reloaded settings list with options again
  screen_open();
  if (read != SETTINGS_OK) message_box(MB_ERROR, msg(M_SETTINGS_KEPT), settings_path.c_str());
  return REDRAW_ALL;
}
