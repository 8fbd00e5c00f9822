// The process status: "tarn: <activity>" shown by ps and /proc/<pid>/cmdline,
// written over the memory that held the arguments and the environment.
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/app.h"

extern char** environ;

namespace {
char* status_area = nullptr;
size_t status_length = 0;
}  // namespace

void init_process_status(int argc, char** argv, char** envp) {
  // Later getenv() calls must survive the overwrite: move the environment.
  int envc = 0;
  while (envp && envp[envc]) envc++;
  char** copy = new char*[envc + 1];
  for (int i = 0; i < envc; i++) copy[i] = strdup(envp[i]);
  copy[envc] = nullptr;
  environ = copy;

  if (argc < 1 || !argv[0]) return;
  // The area runs over the strings that lie back to back after argv[0];
  // stopping at the first gap keeps every write inside memory we were given.
  char* end = argv[0] + std::strlen(argv[0]);
  bool contiguous = true;
  for (int i = 1; i < argc && contiguous; i++) {
    contiguous = argv[i] == end + 1;
    if (contiguous) end = argv[i] + std::strlen(argv[i]);
  }
  for (int i = 0; i < envc && contiguous; i++) {
    contiguous = envp[i] == end + 1;
    if (contiguous) end = envp[i] + std::strlen(envp[i]);
  }
  status_area = argv[0];
  status_length = end - argv[0];  // the terminating NUL stays in place
}

void set_process_status(const char* format, ...) {
  if (!status_area || status_length < 2) return;
  char text[2048] = "tarn: ";
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text + 6, sizeof text - 6, format, ap);
  va_end(ap);
  std::memset(status_area, ' ', status_length);
  size_t n = std::min(std::strlen(text), status_length - 1);
  std::memcpy(status_area, text, n);
  status_area[status_length - 1] = '\0';
}
