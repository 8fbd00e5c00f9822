// Threads that never take the process's signals: the main thread alone
// handles them, where the screen and the terminal are.
#pragma once
#include <signal.h>

#include <thread>
#include <utility>

// A std::thread started with every signal blocked but the faults, which
// belong to the thread that caused them.
template <class... Args>
std::thread signal_free_thread(Args&&... args) {
  sigset_t blocked, previous;
  sigfillset(&blocked);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&blocked, fault);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  std::thread thread(std::forward<Args>(args)...);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}
