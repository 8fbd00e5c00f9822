/*
 * Maps an fopen-style mode to open() flags, opens with close-on-exec and wraps the descriptor in a
 * stdio stream. It tries ATTEMPTS times, sleeping one second after each failure.
 */
#include "util/open_retry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {
constexpr int ATTEMPTS = 5;

int open_flags(const char* mode) {
  bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': return plus ? O_RDWR : O_RDONLY;
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    // An unknown first mode letter gives -1, which open_retry turns into nullptr without any
    // attempt.
    default: return -1;
  }
}

std::FILE* open_once(const char* path, const char* mode, int flags, int perms) {
  int fd = ::open(path, flags | O_CLOEXEC, perms);
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, mode);
  if (!stream) ::close(fd);
  return stream;
}
}  // namespace

std::FILE* open_retry(const char* path, const char* mode, int perms) {
  if (!path || !mode) return nullptr;
  int flags = open_flags(mode);
  if (flags < 0) return nullptr;
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    if (std::FILE* stream = open_once(path, mode, flags, perms)) return stream;
    ::sleep(1);
  }
  return nullptr;
}
