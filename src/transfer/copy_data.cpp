// Moving the bytes of one transfer between the data socket and the local
// file, with the user's keys, the progress display and the stall check.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

#include "config/debug_log.h"
#include "ftp/site.h"
#include "transfer/data_connection.h"
#include "transfer/line_ends.h"
#include "transfer/transfer2.h"

namespace {

// A received block goes from the socket into a pipe and from there into the
// file inside the kernel (splice): one copy of the data instead of two, and
// big blocks keep the number of passes, and so of key checks and status
// figures, low. Where a file or socket cannot splice, read and write do.
constexpr size_t BLOCK = 1 << 20;
// Seconds between key checks while data is slow: short enough that Q, S and
// a resize are answered at once and figures held back by the redraw limit
// are shown while the data pauses.
constexpr double DATA_WAIT = 0.2;

enum Step { STEP_IDLE, STEP_MOVED, STEP_END, STEP_FAILED };

bool transient(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

bool write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t put = write(fd, data, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    length -= static_cast<size_t>(put);
  }
  return true;
}

class Copier {
 public:
  // TLS data is decrypted in user space, and ASCII data has its line ends
  // changed: both are read and written, never spliced.
  Copier(Conn& data, int local_fd, bool ascii)
      : conn_(data), sock_(data.fd), file_(local_fd), try_splice_(!data.tls && !ascii), ascii_(ascii) {
    // Never block in a read or write of the socket: the keys and the stall
    // check run between the passes.
    sock_flags_ = fcntl(sock_, F_GETFL);
    if (sock_flags_ >= 0) fcntl(sock_, F_SETFL, sock_flags_ | O_NONBLOCK);
  }
  ~Copier() {
    if (sock_flags_ >= 0) fcntl(sock_, F_SETFL, sock_flags_);
    if (pipe_[0] >= 0) close(pipe_[0]);
    if (pipe_[1] >= 0) close(pipe_[1]);
  }
  Copier(const Copier&) = delete;
  Copier& operator=(const Copier&) = delete;

  // The last of the data received: a CR held back by the line-end
  // conversion. False when it cannot be written.
  bool finish_receive() {
    if (!ascii_) return true;
    converted_.clear();
    decoder_.finish(converted_);
    return write_all(file_, converted_.data(), converted_.size());
  }

  Step receive(size_t* moved) {
    const Step step = try_splice_ ? receive_spliced(moved) : receive_read(moved);
    return step == STEP_IDLE ? await(false) : step;
  }

  // The socket is only written when it can take data, so a server that
  // stops reading never blocks the program. *moved counts the bytes on the
  // wire.
  Step send(size_t* moved) {
    if (pending_ == 0) {
      const Step filled = fill_outgoing();
      if (filled != STEP_MOVED) return filled;
    }
    const ssize_t put = conn_send(conn_, outgoing() + from_, pending_, true);
    if (put < 0) return transient(errno) ? await(true) : STEP_FAILED;
    from_ += static_cast<size_t>(put);
    pending_ -= static_cast<size_t>(put);
    *moved = static_cast<size_t>(put);
    return STEP_MOVED;
  }

 private:
  Step await(bool for_write) {
    if (!for_write && conn_buffered(conn_)) return STEP_IDLE;
    return wait_socket(sock_, for_write, DATA_WAIT) < 0 ? STEP_FAILED : STEP_IDLE;
  }

  void ensure_buffer() {
    if (buffer_.empty()) buffer_.resize(BLOCK);
  }

  // The next block of the local file, converted when in ASCII mode.
  Step fill_outgoing() {
    ensure_buffer();
    const ssize_t got = read(file_, buffer_.data(), buffer_.size());
    if (got == 0) return STEP_END;
    if (got < 0) return errno == EINTR ? STEP_IDLE : STEP_FAILED;
    from_ = 0;
    pending_ = static_cast<size_t>(got);
    if (ascii_) {
      converted_.clear();
      encoder_.encode(buffer_.data(), pending_, converted_);
      pending_ = converted_.size();
    }
    return STEP_MOVED;
  }

  const char* outgoing() const { return ascii_ ? converted_.data() : buffer_.data(); }

  // Received bytes into the file, converted when in ASCII mode.
  bool store(const char* data, size_t length) {
    if (!ascii_) return write_all(file_, data, length);
    converted_.clear();
    decoder_.decode(data, length, converted_);
    return write_all(file_, converted_.data(), converted_.size());
  }

  Step receive_read(size_t* moved) {
    ensure_buffer();
    const ssize_t got = conn_read(conn_, buffer_.data(), buffer_.size());
    if (got == 0) return STEP_END;
    if (got < 0) return transient(errno) ? STEP_IDLE : STEP_FAILED;
    size_t filled = static_cast<size_t>(got);
    // TLS hands out one record (16 KiB at most) a read: gather the records
    // already here, so that a pass moves a block as it does in clear. An
    // end or error met here comes again at the next read.
    while (conn_.tls && filled < buffer_.size()) {
      const ssize_t more = conn_read(conn_, buffer_.data() + filled, buffer_.size() - filled);
      if (more <= 0) break;
      filled += static_cast<size_t>(more);
    }
    if (!store(buffer_.data(), filled)) return STEP_FAILED;
    *moved = filled;
    return STEP_MOVED;
  }

  Step receive_spliced(size_t* moved) {
    if (pipe_[0] < 0) {
      if (pipe2(pipe_, O_CLOEXEC) != 0) return fall_back(moved);
      fcntl(pipe_[1], F_SETPIPE_SZ, static_cast<int>(BLOCK));
    }
    const ssize_t got = splice(sock_, nullptr, pipe_[1], nullptr, BLOCK, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (got == 0) return STEP_END;
    if (got < 0) return errno == EINVAL ? fall_back(moved) : transient(errno) ? STEP_IDLE : STEP_FAILED;
    return drain_pipe(static_cast<size_t>(got), moved);
  }

  // The pipe's bytes into the file, by splice while the file takes it, then
  // through the buffer.
  Step drain_pipe(size_t length, size_t* moved) {
    size_t left = length;
    while (left > 0 && try_splice_) {
      const ssize_t put = splice(pipe_[0], nullptr, file_, nullptr, left, SPLICE_F_MOVE);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && errno == EINVAL) {
        try_splice_ = false;
        break;
      }
      if (put <= 0) return STEP_FAILED;
      left -= static_cast<size_t>(put);
    }
    ensure_buffer();
    while (left > 0) {
      const ssize_t got = read(pipe_[0], buffer_.data(), std::min(left, buffer_.size()));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || !write_all(file_, buffer_.data(), static_cast<size_t>(got))) return STEP_FAILED;
      left -= static_cast<size_t>(got);
    }
    *moved = length;
    return STEP_MOVED;
  }

  Step fall_back(size_t* moved) {
    try_splice_ = false;
    return receive_read(moved);
  }

  Conn& conn_;
  int sock_, file_, sock_flags_ = -1;
  int pipe_[2] = {-1, -1};
  bool try_splice_;
  const bool ascii_;
  CrlfDecoder decoder_;
  CrlfEncoder encoder_;
  std::vector<char> buffer_, converted_;
  size_t from_ = 0, pending_ = 0;
};

// What the user asked during the copy; -1 when the copy goes on.
int asked_end(int display_kind) {
  const StopRequest asked = site.observer->stop_requested(display_kind);
  if (asked == STOP_HALT) {
    debug_log("halt!\n");
    return COPY_HALT;
  }
  if (asked == STOP_SKIP) {
    debug_log("skip!\n");
    return COPY_SKIP;
  }
  return -1;
}

}  // namespace

int copy_data(const TransferJob& job, Conn& data, int local_fd, TransferProgress* file) {
  Copier copier(data, local_fd, job.ascii);
  // The last figures are given when the file is counted.
  const auto show = [&] { site.observer->progress(transfer_report(job, *file), false); };
  // A stall is a time without data, however many passes it spans.
  std::time_t last_moved = std::time(nullptr);
  for (;;) {
    show();
    size_t moved = 0;
    const Step step = job.direction == TRANSFER_RECEIVE ? copier.receive(&moved) : copier.send(&moved);
    if (step == STEP_END) return copier.finish_receive() ? COPY_DONE : COPY_FAILED;
    if (step == STEP_FAILED) return COPY_FAILED;
    if (step == STEP_MOVED) {
      file->transferred += moved;
      last_moved = std::time(nullptr);
      if (job.limit > 0 && file->resumed + file->transferred > job.limit) return COPY_TOO_LARGE;
    }
    const int by_key = asked_end(job.display_kind);
    if (by_key >= 0) return by_key;
    show();
    if (std::time(nullptr) - last_moved > transfer_timeout()) return COPY_STALLED;
  }
}
