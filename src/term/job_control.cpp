#include "term/job_control.h"

#include <curses.h>
#include <signal.h>

#include <cerrno>
#include <csignal>

#include "term/resize.h"
#include "term/screen.h"
#include "term/terminal_rescue.h"

namespace {

volatile std::sig_atomic_t resumed = 0;
KeyCode stop_key = 0;

void on_sigcont(int) { resumed = 1; }

void install(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a stop never breaks a network read
  sigaction(number, &action, nullptr);
}

// Only async-signal-safe calls: the terminal as found, then the default
// stop; the screen is taken again between two keys.
void on_sigtstp(int number) {
  const int saved_errno = errno;
  rescue_terminal();
  install(number, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, number);
  raise(number);  // held while this handler runs, and taken at the unblock
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  // Here once continued, or at once in an orphaned process group, which
  // the system does not stop: the terminal was given back either way.
  install(number, on_sigtstp);
  resumed = 1;
  errno = saved_errno;
}

}  // namespace

void watch_job_control() {
  install(SIGTSTP, on_sigtstp);
  install(SIGCONT, on_sigcont);
}

void set_suspend_key(KeyCode key) { stop_key = key; }

KeyCode suspend_key() { return stop_key; }

void suspend_program() { raise(SIGTSTP); }

bool resume_pending() { return resumed != 0; }

void apply_resume() {
  resumed = 0;
  if (!screen_is_open()) return;
  // curses learns that the terminal is no longer its own; its next update
  // sets the modes and the full screen again and repaints every cell.
  endwin();
  note_resize();
}
