// Opening local files for transfers without surprises.
#pragma once

// Creates path exclusively (0666 less the umask), open for reading and
// writing: never a file that exists, nor through a link planted at the name.
// The descriptor, or -1 with errno set.
int create_new_file(const char* path);
// Opens path with flags only when it is a regular file, so that a FIFO or a
// device at the name never blocks or feeds a transfer. The descriptor, or -1.
int open_regular_file(const char* path, int flags, long long* size = nullptr,
                      long long* mtime = nullptr);
