// A pyftpdlib on loopback for unit tests that need a real server: anonymous
// (writable) over a directory, optionally taking at most max_per_address
// connections from one address, as a busy server does.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace pyftpdlib_test {

inline const char* const PYTHON = "/usr/bin/python3";

inline bool installed() {
  const std::string probe = std::string(PYTHON) + " -c 'import pyftpdlib' >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

inline sockaddr_in loopback(unsigned port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// A port nobody listens on now (the kernel's pick, given back at once).
inline unsigned free_port() {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  socklen_t length = sizeof a;
  unsigned port = 0;
  if (bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(sock, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  close(sock);
  return port;
}

inline bool accepts(unsigned port) {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(port);
  const bool ok = connect(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(sock);
  return ok;
}

// The server's script: argv dir, port, connections per address (0 any).
inline const char* const SCRIPT =
    "import sys\n"
    "from pyftpdlib.authorizers import DummyAuthorizer\n"
    "from pyftpdlib.handlers import FTPHandler\n"
    "from pyftpdlib.servers import FTPServer\n"
    "a = DummyAuthorizer()\n"
    "a.add_anonymous(sys.argv[1], perm='elradfmwMT')\n"
    "FTPHandler.authorizer = a\n"
    "s = FTPServer(('127.0.0.1', int(sys.argv[2])), FTPHandler)\n"
    "s.max_cons_per_ip = int(sys.argv[3])\n"
    "s.serve_forever()\n";

// Starts the server on a free port and waits until it listens; the pid is
// -1 when it could not be started (the reason in *why).
inline pid_t start(const std::string& dir, int max_per_address, unsigned* port, std::string* why) {
  *port = free_port();
  const std::string port_text = std::to_string(*port), limit = std::to_string(max_per_address);
  const char* argv[] = {PYTHON, "-c", SCRIPT, dir.c_str(), port_text.c_str(), limit.c_str(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, PYTHON, &quiet, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) {
    *why = "cannot start python";
    return -1;
  }
  // Generous: a loaded machine may take long to start Python.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!accepts(*port)) {
    if (waitpid(pid, nullptr, WNOHANG) != 0 || std::chrono::steady_clock::now() > deadline) {
      *why = "pyftpdlib never listened";
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pid;
}

inline void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace pyftpdlib_test
