// The data connection engine: one listing or file over its own connection.
#pragma once
#include <cstdint>

// Sizes and offsets are 64-bit so that files of 4 GiB and more transfer,
// resume and total correctly.
struct TransferProgress {
  std::uint64_t expected = 0;     // size expected (one file) or total (batch)
  std::uint64_t resumed = 0;      // bytes already present locally
  std::uint64_t transferred = 0;  // bytes moved
  double start = 0;               // seconds
};

constexpr int TRANSFER_RECEIVE = 1, TRANSFER_SEND = 2;
constexpr int DISPLAY_SCREEN = 1;  // full transfer status screen, keys Q and S
constexpr int DISPLAY_POPUP = 2;   // progress popup, Esc

// Returns an FtpResult: 0 done; 2 no data connection or the transfer
// failed; 3 refused or skipped; 4 aborted.
int transfer2(int direction, const char* command, int local_fd, std::uint64_t expected,
              int display_kind, TransferProgress* batch, int files_in_batch, int* files_done,
              const char* display_name);

int get_pasv_address(unsigned long* address, unsigned* port);
double time_now();
std::int64_t fd_size(int fd);
