// The data connection engine: one listing or file over its own connection.
#pragma once

struct Session;
#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "ftp/conn.h"
#include "ftp/engine_observer.h"
#include "ftp/ftp_result.h"

class ListingLineCutter;

// Bytes per second of bytes moved from start to end; a transfer too short
// for the clock counts as one microsecond. 0 when nothing moved.
double measured_rate(std::uint64_t bytes, double start, double end);

constexpr int TRANSFER_RECEIVE = 1, TRANSFER_SEND = 2;

// Option of transfer2: receive from the start, without asking to resume,
// and empty the local file only once the server has agreed to send, so that
// a refused command leaves the old contents as they were.
constexpr int TRANSFER_FROM_START = 1;
// Options of transfer2 for a send that goes on after the bytes the server
// holds already, as many as the local file's position when transfer2 is
// called: REST with that offset before the command (a refusal sends the
// whole file from its start, and the log says so), or a command that
// appends (APPE), sent as it is.
constexpr int TRANSFER_SEND_REST = 2;
constexpr int TRANSFER_SEND_APPEND = 4;

// The local end of a transfer: a file (read for a send, written for a
// receive, spliced into where it can be) or, for a receive, memory the data
// is appended to. A listing received into memory may have its long lines cut
// as they come (lines), so that one endless line costs no more than its cut.
struct ReceiveSink {
  ReceiveSink(int file) : fd(file) {}  // not explicit: a descriptor is the common case
  explicit ReceiveSink(std::string& text, ListingLineCutter* cutter = nullptr)
      : memory(&text), lines(cutter) {}
  int fd = -1;
  std::string* memory = nullptr;
  ListingLineCutter* lines = nullptr;
  // Memory that holds a piece of a file: the byte of the file its first
  // byte is. A receive asks REST there, and is refused when the server will
  // not start there (the piece alone is wanted, never the whole file).
  std::uint64_t from = 0;
};

// What goes ahead of a transfer. dir: the directory to enter first (CWD,
// left out where the server is already), which must succeed or the
// transfer is refused. command: a question whose reply the caller wants,
// sent in the same packet as the passive command when the session sends
// commands together (else not at all: cls stays 0).
struct AskAhead {
  std::string command;
  int cls = 0;        // the reply's class; 0 none
  std::string reply;  // its last line
  std::string dir;
};

// Returns FTP_OK done; FTP_FAILED no data connection or the transfer
// failed; FTP_REFUSED refused; FTP_ABORTED aborted; FTP_SKIPPED (S);
// FTP_TOO_LARGE when a receive
// passed limit bytes (0: no limit) and was stopped there, the local file then
// holding at least limit bytes, at most one block more (memory as well: it
// never grows past that). file_out, when given, receives the file's own
// record of the last attempt that moved data.
FtpResult transfer2(Session& s, int direction, const char* command, ReceiveSink local, std::uint64_t expected,
                    int display_kind, TransferProgress* batch, int files_in_batch, int* files_done,
                    const char* display_name, int options = 0, TransferProgress* file_out = nullptr,
                    std::uint64_t limit = 0, AskAhead* ahead = nullptr);

// Waits up to seconds for a reply on the control connection; the line end
// left over from the last reply is no reply (taken away). 1 a reply (or the
// end of the connection) is there, 0 none came, -1 error.
int reply_waiting(int sock, double seconds);
// After a transfer command that was stopped or abandoned: reads the reply it
// still owes if that comes soon, else drops the control connection so that
// the next command does not take that late reply for its own.
void settle_control_connection(Session& s);

// Sends PASV and reads the address and port offered.
FtpResult get_pasv_address(Session& s, in_addr* address, unsigned* port);
double time_now();
// The `network-timeout` setting in seconds, at least 1.
int transfer_timeout();
// Size of an open file; the file position is kept. -1 when it cannot seek.
std::int64_t fd_size(int fd);

// What the status display shows of a transfer besides the file's progress.
struct TransferJob {
  int direction;
  int display_kind;
  TransferProgress* batch;
  int files_in_batch;
  int* files_done;
  const char* name;
  TransferProgress* file_out;  // the file's record at its end, or null
  // A file in ASCII mode: line ends converted, counted as on the wire.
  bool ascii = false;
  std::uint64_t limit = 0;  // a receive stops once past this many bytes; 0 none
  std::uint64_t send_offset = 0;  // a send resumed after this many bytes; 0 whole
  bool send_rest = false;         // ... behind REST (else the command appends)
  AskAhead* ahead = nullptr;      // its directory and a question, sent ahead of it
};

// How the copying of the data ended.
enum CopyEnd : int {
  COPY_DONE = 0,     // end of data
  COPY_FAILED = 1,   // local read or write failed, or the data socket broke
  COPY_HALT = 2,     // Q, or Esc in a popup
  COPY_SKIP = 3,     // S
  COPY_STALLED = 4,  // no data moved for `network-timeout` seconds
  COPY_TOO_LARGE = 5,  // the receive passed the job's limit
};

// The figures of the job's file as the observer is given them.
TransferReport transfer_report(const TransferJob& job, const TransferProgress& file);

// Copies between the data connection and the local end until one of the
// ends above, counting in file->transferred (bytes on the wire) and keeping
// the display up to date.
int copy_data(Session& s, const TransferJob& job, Conn& data, ReceiveSink local, TransferProgress* file);
