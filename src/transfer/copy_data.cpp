// Moving the bytes of one transfer between the data socket and the local
// file, with the user's keys, the progress display and the stall check.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "config/debug_log.h"
#include "ftp/session.h"
#include "transfer/data_connection.h"
#include "transfer/line_ends.h"
#include "transfer/listing.h"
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
  // Memory is read into directly; only a file is spliced into.
  Copier(Conn& data, const ReceiveSink& local, std::uint64_t limit, bool ascii)
      : conn_(data), sock_(data.fd), file_(local.fd), memory_(local.memory), lines_(local.lines),
        limit_(limit), try_splice_(!data.tls && !ascii && local.memory == nullptr), ascii_(ascii) {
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
    return put(converted_.data(), converted_.size());
  }

  Step receive(size_t* moved) {
    const Step step = try_splice_                     ? receive_spliced(moved)
                      : memory_ != nullptr && !ascii_ ? receive_memory(moved)
                                                      : receive_read(moved);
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

  // Received bytes to the local end as they are.
  bool put(const char* data, size_t length) {
    if (memory_ == nullptr) return write_all(file_, data, length);
    const size_t at = memory_->size();
    memory_->append(data, length);
    cut_lines_from(at);
    return true;
  }

  // Received bytes into the local end, converted when in ASCII mode.
  bool store(const char* data, size_t length) {
    if (!ascii_) return put(data, length);
    converted_.clear();
    decoder_.decode(data, length, converted_);
    return put(converted_.data(), converted_.size());
  }

  // What the data socket has into room bytes at to: the count, 0 at the
  // end of data, -1 with errno set. TLS hands out one record (16 KiB at
  // most) a read: the records already here are gathered, so that a pass
  // moves a block as it does in clear. An end or error met while gathering
  // comes again at the next read.
  ssize_t read_block(char* to, size_t room) {
    const ssize_t got = conn_read(conn_, to, room);
    if (got <= 0) return got;
    size_t filled = static_cast<size_t>(got);
    while (conn_.tls && filled < room) {
      const ssize_t more = conn_read(conn_, to + filled, room - filled);
      if (more <= 0) break;
      filled += static_cast<size_t>(more);
    }
    return static_cast<ssize_t>(filled);
  }

  Step receive_read(size_t* moved) {
    ensure_buffer();
    const ssize_t got = read_block(buffer_.data(), buffer_.size());
    if (got == 0) return STEP_END;
    if (got < 0) return transient(errno) ? STEP_IDLE : STEP_FAILED;
    if (!store(buffer_.data(), static_cast<size_t>(got))) return STEP_FAILED;
    *moved = static_cast<size_t>(got);
    return STEP_MOVED;
  }

  // Straight from the socket into memory: no buffer between.
  Step receive_memory(size_t* moved) {
    std::string& text = *memory_;
    const size_t at = text.size();
    if (!make_room(BLOCK)) return STEP_FAILED;
    text.resize(at + BLOCK);
    const ssize_t got = read_block(text.data() + at, BLOCK);
    text.resize(at + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (got == 0) return STEP_END;
    if (got < 0) return transient(errno) ? STEP_IDLE : STEP_FAILED;
    cut_lines_from(at);
    *moved = static_cast<size_t>(got);
    return STEP_MOVED;
  }

  // Room in memory for more bytes. Growth is geometric, but never past what
  // a limited receive can hold (the limit and one block). A fresh string
  // takes the exact size (reserve on the old one would double it anyway).
  bool make_room(size_t more) {
    std::string& text = *memory_;
    const size_t need = text.size() + more;
    if (need <= text.capacity()) return true;
    std::uint64_t want = std::max(need, text.capacity() * 2);
    if (limit_ > 0) want = std::min(want, std::max<std::uint64_t>(need, limit_ + BLOCK));
    try {
      std::string grown;
      grown.reserve(static_cast<size_t>(want));
      grown.assign(text);
      text.swap(grown);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // A listing's long lines cut in what came from at on.
  void cut_lines_from(size_t at) {
    if (lines_ == nullptr) return;
    std::string& text = *memory_;
    text.resize(at + lines_->cut(text.data() + at, text.size() - at));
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
    // The buffer (a megabyte to clear) only where splice stopped short.
    if (left > 0) ensure_buffer();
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
  std::string* memory_;
  ListingLineCutter* lines_;
  std::uint64_t limit_;
  int pipe_[2] = {-1, -1};
  bool try_splice_;
  const bool ascii_;
  CrlfDecoder decoder_;
  CrlfEncoder encoder_;
  std::vector<char> buffer_, converted_;
  size_t from_ = 0, pending_ = 0;
};

// What the user asked during the copy; -1 when the copy goes on.
int asked_end(Session& s, int display_kind) {
  const StopRequest asked = s.observer->stop_requested(display_kind);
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

int copy_data(Session& s, const TransferJob& job, Conn& data, ReceiveSink local, TransferProgress* file) {
  Copier copier(data, local, job.limit, job.ascii);
  // The last figures are given when the file is counted.
  const auto show = [&] { s.observer->progress(transfer_report(job, *file), false); };
  // A stall is a time without data, however many passes it spans.
  std::time_t last_moved = std::time(nullptr);
  for (;;) {
    show();
    size_t moved = 0;
    const Step step = job.direction == TRANSFER_RECEIVE ? copier.receive(&moved) : copier.send(&moved);
    if (step == STEP_END) return copier.finish_receive() ? COPY_DONE : COPY_FAILED;
    if (step == STEP_FAILED) return COPY_FAILED;
    if (step == STEP_MOVED) {
      // Rates count from the first byte of data, not from the connection:
      // the file's, and the batch's when this is its first.
      if (file->transferred == 0) {
        file->start = time_now();
        if (job.batch->transferred == 0) job.batch->start = file->start;
      }
      file->transferred += moved;
      last_moved = std::time(nullptr);
      if (job.limit > 0 && file->resumed + file->transferred > job.limit) return COPY_TOO_LARGE;
    }
    const int by_key = asked_end(s, job.display_kind);
    if (by_key >= 0) return by_key;
    show();
    if (std::time(nullptr) - last_moved > transfer_timeout()) return COPY_STALLED;
  }
}
