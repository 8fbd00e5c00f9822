#include "transfer/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int NEW_FILE_MODE = 0666;  // less the umask: a downloaded file is no program
}

int create_new_file(const char* path) {
  return open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
}

int open_regular_file(const char* path, int flags, long long* size, long long* mtime) {
  // Non-blocking only for the open itself: opening a FIFO could wait for ever.
  const int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (size) *size = st.st_size;
  if (mtime) *mtime = st.st_mtime;
  return fd;
}
