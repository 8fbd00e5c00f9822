// The transfer engine: one listing or file over its own data connection,
// with resumption, the status display and the server's final word.
#include "transfer/transfer2.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <ctime>

#include "config/debug_log.h"
#include "config/messages.h"
#include "config/settings.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/server_dir.h"
#include "ftp/session.h"
#include "transfer/data_connection.h"
#include "transfer/data_tls.h"
#include "transfer/early_command.h"
#include "transfer/listing.h"
#include "transfer/upload_resume.h"
#include "util/clock.h"
#include "util/saturate.h"

namespace {

constexpr double SETTLE_WAIT = 2.0;     // for the server's answer to a stopped transfer
constexpr int MAX_FRUITLESS_ATTEMPTS = 5;  // attempts in a row that moved no data
constexpr std::nullopt_t RETRY = DATA_RETRY;  // an attempt that should be made again

}  // namespace

// Waits up to seconds for a reply on the control connection. The line end
// left over from the last reply (its LF after the CR that ended it) is no
// reply: it is taken away, and the wait goes on. 1 a reply (or the end of
// the connection) is there, 0 none came, -1 error.
int reply_waiting(int sock, double seconds) {
  const double until = monotonic_seconds() + seconds;
  for (;;) {
    const int ready = wait_socket(sock, false, until - monotonic_seconds());
    if (ready <= 0) return ready;
    char byte = 0;
    if (recv(sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 1 || (byte != '\r' && byte != '\n')) return 1;
    if (recv(sock, &byte, 1, MSG_DONTWAIT) != 1) return 1;
  }
}

// A transfer command that was stopped or abandoned still owes its reply: read
// it if it comes soon, else drop the control connection so that the next
// command does not take that late reply for its own (it reconnects).
void settle_control_connection(Session& s) {
  const int ready = ControlInputPending(s) ? 1 : reply_waiting(s.control_socket, SETTLE_WAIT);
  debug_log("select() after halt/skip returns %d\n", ready);
  if (ready > 0) {
    SendToServer(s, nullptr, nullptr, nullptr);
    return;
  }
  debug_log("forcing connection close: no data to read from cc\n");
  CloseControlConnection(s);
}

namespace {

bool is_listing(const char* command) {
  return std::strncmp(command, "LIST", 4) == 0 || std::strncmp(command, "MLSD", 4) == 0;
}

// Whether the data of command comes in the connection's ASCII type.
// Listings keep their line ends: the listing readers take either.
bool ascii_data(const Session& s, const char* command) {
  return s.transfer_type == TYPE_ASCII && !is_listing(command);
}

// What the local end holds already: the file's size, or the bytes in memory.
std::int64_t held_bytes(const ReceiveSink& local) {
  if (local.memory != nullptr) return static_cast<std::int64_t>(local.from + local.memory->size());
  return fd_size(local.fd);
}

// The receive goes on from offset: what lies past it (a listing read again
// from its start, a file written anew or not resumed) must not stay behind.
void keep_only(const ReceiveSink& local, std::uint64_t offset) {
  if (local.memory != nullptr) {
    offset -= std::min(offset, local.from);
    if (offset < local.memory->size()) local.memory->resize(offset);
    // A line cut short by the last attempt is read again from its start.
    if (local.lines != nullptr) *local.lines = ListingLineCutter();
    return;
  }
  if (ftruncate(local.fd, static_cast<off_t>(offset)) != 0) debug_log("truncating the local file failed\n");
}

// REST at held: *offset is held when the server agrees (class 3), else 0
// and the log says the file goes from its start.
FtpResult ask_restart(Session& s, std::uint64_t held, std::uint64_t* offset) {
  int code = 0;
  const FtpResult result = SendToServer(s, &code, nullptr, "REST %" PRIu64, held);
  if (result != FTP_OK) return result;
  if (code == 3) {
    *offset = held;
  } else {
    cc_log(s, "%s", msg(M_RESP_REGET_ISNT_SUPPORTED));
  }
  return FTP_OK;
}

// Where a transfer starts: REST at *rest_at (0: none asked), else at
// *fixed. A receive resumes after what the local file holds, unless the
// file is to be written anew; an ASCII file always starts anew: the local
// file's length (LF line ends) is no offset into the server's data (CR LF).
// A send goes on after the bytes the server holds: behind REST, or at once
// when the command itself appends.
void wanted_offset(const TransferJob& job, const char* command, const ReceiveSink& local, bool from_start,
                   std::uint64_t* rest_at, std::uint64_t* fixed) {
  *rest_at = 0;
  *fixed = 0;
  if (job.direction == TRANSFER_SEND) {
    *(job.send_rest ? rest_at : fixed) = job.send_offset;
    return;
  }
  if (from_start || job.ascii || is_listing(command)) return;
  const std::int64_t held = held_bytes(local);
  if (held > 0) *rest_at = static_cast<std::uint64_t>(held);
}

// The byte to start at, asked for one command at a time.
FtpResult agree_offset(Session& s, const TransferJob& job, const char* command, const ReceiveSink& local, bool from_start,
                 std::uint64_t* offset) {
  std::uint64_t rest_at = 0;
  wanted_offset(job, command, local, from_start, &rest_at, offset);
  return rest_at == 0 ? FTP_OK : ask_restart(s, rest_at, offset);
}

// The server's connection to our listening socket, from the server only.
DataResult await_server(Session& s, int listen_sock, int* data_sock) {
  const int outcome = accept_from(s, listen_sock, control_peer_address(s), transfer_timeout(), data_sock);
  if (outcome == DW_OK) {
    int on = 1;
    setsockopt(*data_sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    return FTP_OK;
  }
  s.observer->transfer_trouble();
  if (outcome != DW_ESCAPE) cc_log(s, "%s", msg(M_RESP_CONNECTION_NOT_ESTABLISHED));
  settle_control_connection(s);
  if (outcome == DW_ESCAPE) return FTP_ABORTED;
  // A server that never connects would be asked again for ever.
  if (outcome == DW_TIMED_OUT) return FTP_FAILED;
  return RETRY;
}

// The bytes a file moved count for the batch; the file itself only when
// whole.
void count_file(Session& s, const TransferJob& job, const TransferProgress& file, bool whole) {
  if (whole) ++*job.files_done;
  // Within a batch the next file's figures follow soon; its last file shows
  // where the batch ended.
  s.observer->progress(transfer_report(job, file), true);
  job.batch->resumed = sat_add(job.batch->resumed, file.resumed);
  job.batch->transferred = sat_add(job.batch->transferred, file.transferred);
}

// After the data: what the copy's end and the server's final reply make of it.
FtpResult finish(Session& s, const TransferJob& job, int end, const TransferProgress& file) {
  if (end == COPY_HALT || end == COPY_SKIP) {
    count_file(s, job, file, false);
    settle_control_connection(s);
    return end == COPY_HALT ? FTP_ABORTED : FTP_SKIPPED;
  }
  if (end == COPY_TOO_LARGE) {
    settle_control_connection(s);
    return FTP_TOO_LARGE;
  }
  if (end == COPY_FAILED) {
    // The partial file stays for a later resume, but it is not done.
    settle_control_connection(s);
    return FTP_FAILED;
  }
  int code = 0;
  const FtpResult result = SendToServer(s, &code, nullptr, nullptr);
  if (result != FTP_OK) return result;
  if (code != 2) return FTP_FAILED;
  count_file(s, job, file, true);
  debug_log("normal exit from transfer2(s)\n");
  return FTP_OK;
}

// The time of a transfer runs to the server's final reply: what an upload
// wrote may sit in buffers on the way long after its last write.
void note_end(Session& s, const TransferJob& job, TransferProgress* file, std::uint64_t batch_bytes) {
  file->end = time_now();
  // The remembered rate is this batch's up to now, never an older one's.
  s.transfer_rate = measured_rate(batch_bytes, job.batch->start, file->end);
  if (job.file_out != nullptr) *job.file_out = *file;
}

// The data of an agreed transfer, then what its end makes of it: an
// FtpResult, or RETRY after a stall.
DataResult move_data(Session& s, const TransferJob& job, Conn& data, const ReceiveSink& local,
                     TransferProgress* file, bool* moved) {
  debug_log("starting transfer\n");
  s.observer->file_starting(transfer_report(job, *file));
  const int end = copy_data(s, job, data, local, file);
  const std::uint64_t batch_bytes = job.batch->transferred + file->transferred;
  debug_log("finished transfering\n\n");
  // The server's final reply still decides whether all the data came.
  if (data.unclean_end) cc_log(s, "%s", msg(M_RESP_TLS_NO_SHUTDOWN));
  if (job.direction == TRANSFER_SEND && end == COPY_DONE) conn_end_sending(s, data, transfer_timeout());
  conn_close(data);
  if (end != COPY_STALLED) {
    const FtpResult result = finish(s, job, end, *file);
    note_end(s, job, file, batch_bytes);
    return result;
  }
  note_end(s, job, file, batch_bytes);
  s.observer->transfer_trouble();
  settle_control_connection(s);
  *moved = file->transferred > 0;
  return RETRY;
}

// The transfer command on a data connection made already. RETRY when the
// connection was lost (or fell out of step) before the transfer began, or
// the exchange logged in again on the way: the new connection knows nothing
// of our data connection, so the next attempt prepares a new one.
DataResult send_command(Session& s, const char* command) {
  const unsigned connection = s.connections;
  int code = -1;  // stays so when no reply was read
  const FtpResult result = SendToServer(s, &code, nullptr, "%s", command);
  if (result == FTP_FAILED && code >= 0 && !s.connected) return RETRY;
  if (result == FTP_OK && s.connections != connection) {
    CloseControlConnection(s);
    return RETRY;
  }
  if (result == FTP_OK && code != 1) return FTP_REFUSED;
  return result;
}

// The directory of a transfer, entered on its own.
FtpResult enter_dir_alone(Session& s, const std::string& dir) {
  int code = 0;
  const FtpResult entered = ChangeServerDir(s, &code, dir.c_str());
  if (entered != FTP_OK) return entered;
  return code == 2 ? FTP_OK : FTP_REFUSED;
}

// The passive command, REST and the transfer command in one packet.
DataResult agree_together(Session& s, const TransferJob& job, int sock, const char* command,
                          const ReceiveSink& local, bool from_start, std::uint64_t* offset) {
  std::uint64_t rest_at = 0;
  wanted_offset(job, command, local, from_start, &rest_at, offset);
  std::uint64_t restarted = 0;
  const DataResult agreed = pipelined_command(s, sock, command, rest_at, job.ahead, &restarted);
  if (rest_at > 0) *offset = restarted;
  return agreed;
}

// The data connection prepared and the transfer command agreed, one step
// after another. The command goes out during a passive connect where it can.
DataResult agree_in_turn(Session& s, TransferJob& job, int sock, const char* command,
                         const ReceiveSink& local, bool from_start, std::uint64_t* offset) {
  const bool early = early_command_possible(s);
  const DataResult connected = !s.passive ? DataResult(offer_port(s, sock))
                               : early    ? start_passive(s, sock)
                                          : connect_passive(s, sock, transfer_timeout());
  if (connected != FTP_OK) return connected;
  // A new login on the way may have set another type.
  job.ascii = ascii_data(s, command);
  const FtpResult result = agree_offset(s, job, command, local, from_start, offset);
  if (result != FTP_OK) return result;
  return early ? command_while_connecting(s, sock, command) : send_command(s, command);
}

// One attempt from a fresh socket. Returns an FtpResult, or RETRY with
// *moved telling whether any data flowed. *from_start is cleared once the
// old contents are gone, so that a later attempt resumes.
DataResult attempt(Session& s, const TransferJob& shown, const char* command, const ReceiveSink& local,
                   std::uint64_t expected, bool* from_start, bool* moved) {
  TransferJob job = shown;
  *moved = false;
  s.observer->transfer_starting();
  const int sock = data_socket(s);
  if (sock < 0) return FTP_FAILED;
  debug_log("opened socket %d\n", sock);
  job.ascii = ascii_data(s, command);
  std::uint64_t offset = 0;
  bool together = pipelining_possible(s);
  if (job.ahead != nullptr && !job.ahead->dir.empty() && (!together || s.enter_alone)) {
    const FtpResult entered = enter_dir_alone(s, job.ahead->dir);
    if (entered != FTP_OK) {
      close(sock);
      return entered;
    }
    together = pipelining_possible(s);  // a new login on the way
  }
  const DataResult agreed = together ? agree_together(s, job, sock, command, local, *from_start, &offset)
                                     : agree_in_turn(s, job, sock, command, local, *from_start, &offset);
  if (!agreed) {
    close(sock);
    return RETRY;
  }
  FtpResult result = *agreed;
  if (result == FTP_OK && local.memory != nullptr && offset < local.from) {
    // The server would send from the start what only a piece was wanted of.
    close(sock);
    settle_control_connection(s);
    return FTP_REFUSED;
  }
  if (result == FTP_OK && local.memory == nullptr) lseek(local.fd, static_cast<off_t>(offset), SEEK_SET);
  int data_sock = sock;
  if (result == FTP_OK && !s.passive) {
    const DataResult accepted = await_server(s, sock, &data_sock);
    close(sock);
    if (accepted != FTP_OK) return accepted;
  }
  if (result != FTP_OK) {
    close(sock);
    return result;
  }

  Conn data{data_sock, nullptr};
  if (start_data_tls(s, &data) != FTP_OK) {
    conn_close(data);
    s.observer->transfer_trouble();
    settle_control_connection(s);
    return FTP_FAILED;
  }
  // Only now that new data is sure to come.
  if (job.direction == TRANSFER_RECEIVE) keep_only(local, offset);
  *from_start = false;
  TransferProgress file{expected, offset, 0, time_now()};
  return move_data(s, job, data, local, &file, moved);
}

// An appending upload cut off after some of its data went: the server may
// hold part of it. The next APPE goes on after what the server holds, once
// that is checked to be the local file's start; else the file goes whole
// (STOR): a byte appended twice would leave a file that only looks whole.
void replan_append(Session& s, TransferJob* job, int fd, const char** command, std::string* own) {
  if (job->direction != TRANSFER_SEND || job->send_rest || job->send_offset == 0) return;
  if (std::strncmp(*command, "APPE ", 5) != 0) return;
  const char* name = *command + 5;
  const std::string dir = job->ahead != nullptr ? job->ahead->dir : std::string();
  job->send_offset = append_restart_point(s, name, dir, fd);
  if (job->send_offset > 0) return;
  *own = std::string("STOR ") + name;
  *command = own->c_str();
}

}  // namespace

TransferReport transfer_report(const TransferJob& job, const TransferProgress& file) {
  return TransferReport{*job.batch, file, job.files_in_batch, *job.files_done, job.name,
                        job.display_kind, job.direction};
}

double measured_rate(std::uint64_t bytes, double start, double end) {
  if (bytes == 0) return 0;
  return static_cast<double>(bytes) / std::max(end - start, 1e-6);
}

int transfer_timeout() { return network_timeout_seconds(); }

double time_now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6;
}

std::int64_t fd_size(int fd) {
  const off_t here = lseek(fd, 0, SEEK_CUR);
  if (here < 0) return -1;
  const off_t end = lseek(fd, 0, SEEK_END);
  lseek(fd, here, SEEK_SET);
  return end;
}

FtpResult transfer2(Session& s, int direction, const char* command, ReceiveSink local, std::uint64_t expected,
                    int display_kind, TransferProgress* batch, int files_in_batch, int* files_done,
                    const char* display_name, int options, TransferProgress* file_out,
                    std::uint64_t limit, AskAhead* ahead) {
  debug_log("entered transfer2(s)\n");
  if (command == nullptr) return FTP_FAILED;
  // Memory only takes data in.
  if (local.memory != nullptr ? direction != TRANSFER_RECEIVE : local.fd < 0) return FTP_FAILED;
  TransferProgress own_batch{0, 0, 0, time_now()};
  int own_done = 0;
  TransferJob job{direction, display_kind, batch ? batch : &own_batch, files_in_batch,
                  files_done ? files_done : &own_done, display_name ? display_name : "",
                  file_out, false, limit};
  job.ahead = ahead;
  if (direction == TRANSFER_SEND && (options & (TRANSFER_SEND_REST | TRANSFER_SEND_APPEND)) != 0) {
    const off_t here = lseek(local.fd, 0, SEEK_CUR);
    job.send_offset = here > 0 ? static_cast<std::uint64_t>(here) : 0;
    job.send_rest = (options & TRANSFER_SEND_REST) != 0;
  }
  int fruitless = 0;
  bool from_start = (options & TRANSFER_FROM_START) != 0;
  std::string own_command;  // an appending upload cut off may go whole instead
  for (;;) {
    if (escape_pressed(s)) return FTP_ABORTED;
    bool moved = false;
    const DataResult result = attempt(s, job, command, local, expected, &from_start, &moved);
    if (result) return *result;
    fruitless = moved ? 0 : fruitless + 1;
    if (fruitless >= MAX_FRUITLESS_ATTEMPTS) return FTP_FAILED;
    if (moved) replan_append(s, &job, local.fd, &command, &own_command);
  }
}
