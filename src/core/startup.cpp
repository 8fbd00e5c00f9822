// Start-up in its fixed order, then the main loop.
#include "core/startup.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/debug_log.h"
#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "core/command_line.h"
#include "core/command_line_check.h"
#include "core/commands.h"
#include "core/dispatch.h"
#include "core/display.h"
#include "core/keepalive_task.h"
#include "core/keymap.h"
#include "ftp/cc_log.h"
#include "ftp/login.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/local_command.h"
#include "panels/local_dir.h"
#include "panels/panel.h"
#include "panels/refresh.h"
#include "panels/screen_observer.h"
#include "remote_ops/batch.h"
#include "remote_ops/queue_service.h"
#include "remote_ops/remote_descriptions.h"
#include "term/job_control.h"
#include "term/key_codes.h"
#include "term/keys.h"
#include "term/screen.h"
#include "transfer/dircache.h"
#include "util/pool.h"

static void open_debug_log() {
  if (!settings.debug) return;
  char name[64];
  std::snprintf(name, sizeof name, "tarn.dbg.%d", static_cast<int>(getpid()));
  debug_file = std::fopen(name, "w");
}

static void open_terminal() {
  // Only the character set: numbers and times keep the C locale's forms.
  std::setlocale(LC_CTYPE, "");
  screen_buffers_alloc();
  screen_open();
  int rows = 0, cols = 0;
  get_screen_size(&rows, &cols);
  debug_log("screen buffer is %d lines x %d cols\n", rows, cols);
  screen_rows = rows ? rows : 25;
  screen_cols = cols ? cols : 80;
  follow_screen_size();
}

// The chores of an idle key wait: the keepalive and the transfer queue.
static int idle_chores() {
  const int keepalive = keepalive_task();
  const int queue = queue_task();
  if (keepalive < 0) return queue;
  return queue < 0 ? keepalive : std::min(keepalive, queue);
}

// Test builds only: with TARN_TEST_CRASH=1 the first key makes the program
// fault, to show that the terminal comes back.
static void crash_when_asked() {
#ifdef TARN_TEST_HOOKS
  const char* crash = std::getenv("TARN_TEST_CRASH");
  if (crash != nullptr && crash[0] == '1') raise(SIGSEGV);
#endif
}

[[noreturn]] void tarn_main(int argc, char** argv, char** envp) {
  std::fprintf(stderr, "\nTARN - Version%sof %s, %s\n", TARN_VERSION, TARN_BUILD_DATE, "14:52:59");
  std::fputs("A full-screen FTP client for text terminals.\n", stderr);
  setup_paths();
  load_language(system_dir.c_str(), user_dir.c_str());
  std::vector<std::string> args(argv + 1, argv + argc);
  // Too many to read any further: no settings are needed to say so.
  if (args.size() > 2) exit_on_bad_command_line(args);
  set_key_section_reader(read_key_section);
  // A fetch with -F is made for scripts: nothing may wait for a key.
  if (!args.empty() && args[0].rfind("-F", 0) == 0) settings_may_wait = false;
  load_settings();
  exit_on_bad_command_line(args);  // before the screen opens, so no screen flashes for a typo
  open_debug_log();
  init_process_status(argc, argv, envp);
  open_terminal();
  // Ctrl-Z stops the program as it stops any other, unless the keys bind it.
  set_suspend_key(bound_command(KC_CTRL_Z) == CMD_NOTHING ? KC_CTRL_Z : 0);
  init_panel_state();
  local_upload_hook = upload;
  local_tree_upload_hook = upload_tree;
  command_key_hook = key_name_of;
  display_mode = DM_CONTROL;
  save_start_screen();
  catch_fatal_signals();
  pool_failure_hook = restore_terminal;
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);  // a file at its size limit fails its write instead
  // Index files named by a listing are fetched from the layer that knows them.
  site.observer = &screen_observer(auto_fetch_descriptions);
  set_idle_task(idle_chores);
  if (!args.empty() && args[0] == "-test") program_exit(0);
  set_process_status("Tarn%s", TARN_VERSION);
  interactive = 1;
  cc_log(site, "%s", msg(M_RESP_INIT_DONE));
  refresh_display(REDRAW_ALL);  // the first screen, before a login waits on the network
  if (!settings.default_download_path.empty())
    change_local_dir(settings.default_download_path.c_str());
  read_local_dir(nullptr);
  run_command_line(args);
  // What the last key (or the command line) changed is drawn once, before
  // the next key is waited for.
  for (;;) {
    offer_saved_queue();
    redraw_pending();
    const int key = get_idle_key();
    crash_when_asked();
    dispatch_key(key);
  }
}
