/*
 * Tests the transfer engine against a scripted FTP server that runs on its own thread over
 * loopback sockets, and tests copy_data directly over socket pairs. Each transfer test points the
 * shared site session at a FakeServer, which records every command line and whether more bytes
 * followed it in the same write, replies from configurable strings, and opens the data connection
 * passively or actively. Keys the copy reads come from pending_keys through the key source
 * installed in SetUp. After each transfer the test shuts down the control socket so the server's
 * read loop ends, joins its thread, and only then inspects what it recorded, since the server
 * thread writes those fields.
 */
#include "transfer/transfer2.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "ftp/session.h"
#include "ftp/site_test_util.h"
#include "panels/browsing_session.h"
#include "term/keys.h"
#include "transfer/early_command.h"
#include "transfer/listing.h"

namespace {

// Keys handed to the engine in order, one per read; each CopyEnds case queues one.
std::vector<KeyCode> pending_keys;
// Pops the front key, or returns 0 once the queue is empty, so a copy that reads more keys than
// were queued sees no key; the argument is ignored.
KeyCode scripted_key(int) {
  if (pending_keys.empty()) return 0;
  KeyCode key = pending_keys.front();
  pending_keys.erase(pending_keys.begin());
  return key;
}

// IPv4 loopback address with the port in network byte order; port 0 lets bind choose a free one.
sockaddr_in loopback_address(unsigned port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// Returns a listener on a kernel-chosen loopback port, with the port read back through
// getsockname; -1 when bind or listen fails. FakeServer passes a backlog of 0 when its own filler
// connection is meant to fill the queue.
int listen_on_loopback(unsigned* port, int backlog = 4) {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback_address(0);
  socklen_t length = sizeof a;
  if (bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(sock, backlog) != 0) return -1;
  getsockname(sock, reinterpret_cast<sockaddr*>(&a), &length);
  *port = ntohs(a.sin_port);
  return sock;
}

// Reads until end of file or an error; in FakeServer it is the client's close of the data
// connection that ends an upload.
std::string read_all(int fd) {
  std::string all;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<size_t>(n));
  return all;
}

// Loops over partial sends until all of text is written; MSG_NOSIGNAL keeps a closed peer from
// raising SIGPIPE, and any failure simply returns with the rest unsent.
void send_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// A scripted FTP server on loopback: enough of the protocol for one data
// transfer, passive or active. Its PASV reply names a host other than the
// control connection's peer, which the client must ignore.
class FakeServer {
 public:
  // Replies sent for REST, for a transfer command before its data, and after it; data is what
  // every receive is sent.
  std::string rest_reply = "350 Restarting", command_reply = "150 Opening",
              final_reply = "226 Done", data;
  // Every command line received, without its line end, in arrival order; tests read it only after
  // join.
  std::vector<std::string> commands;
  std::vector<bool> sent_with_next;  // per command: the next one came in the same write
  // What a STOR or APPE delivered on the data connection.
  std::string stored;
  // The passive port takes no connection before the transfer command has
  // come: its queue is full, so a client's connect stays pending until then.
  bool data_after_command = false;

  // Connects a client socket to a fresh listener, keeps the accepted end as the control
  // connection, and serves it on a thread. The client's connect completes before accept because
  // the listener's queue holds it. The client end is returned for the session to use.
  int start() {
    unsigned port = 0;
    int listener = listen_on_loopback(&port);
    int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback_address(port);
    connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
    control_ = accept(listener, nullptr, nullptr);
    close(listener);
    thread_ = std::thread([this] { serve(); });
    return client;
  }
  // The serving thread ends only once the client shuts down or closes its end, so this must follow
  // that shutdown or it blocks.
  void join() {
    if (thread_.joinable()) thread_.join();
    close(control_);
  }

 private:
  // Reads one command a byte at a time and drops every CR, so the line has no line end; returns
  // false at the end of the connection, which ends serve.
  bool read_line(std::string* line) {
    line->clear();
    char c;
    while (read(control_, &c, 1) == 1) {
      if (c == '\n') return true;
      if (c != '\r') *line += c;
    }
    return false;
  }
  void reply(const std::string& text) { send_all(control_, text + "\r\n"); }

  // Passive: accepts the single connection on the PASV listener and closes the listener, so each
  // PASV serves one transfer. Active: connects on loopback to the port from the last PORT,
  // whatever host PORT named.
  int data_connection() {
    if (pasv_listener_ >= 0) {
      int sock = accept(pasv_listener_, nullptr, nullptr);
      close(pasv_listener_);
      pasv_listener_ = -1;
      return sock;
    }
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback_address(port_port_);
    connect(sock, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return sock;
  }

  // Whether more commands had come with the one just read.
  bool more_waiting() {
    // A zero timeout only checks whether bytes are already there; right after a line is read, that
    // means the client wrote the next command together with it.
    pollfd ready{control_, POLLIN, 0};
    return poll(&ready, 1, 0) == 1;
  }

  // MDTM, PASV, PORT and REST get fixed replies, and any other word is treated as a transfer
  // command. When command_reply starts with 1, the data moves and final_reply follows. Otherwise
  // an open PASV listener is dropped, so the next transfer needs its own PASV.
  void serve() {
    std::string line;
    while (read_line(&line)) {
      commands.push_back(line);
      sent_with_next.push_back(more_waiting());
      // The first four characters pick the reply, so LIST and RETR f are both matched by their
      // command word.
      const std::string word = line.substr(0, 4);
      if (word == "MDTM") {
        reply("213 20200701123456");
      } else if (word == "PASV") {
        unsigned port = 0;
        // With data_after_command the backlog is 0 and a filler connection is made at once, so the
        // client's connect to this port stays pending until make_room removes the filler when the
        // transfer command arrives.
        pasv_listener_ = listen_on_loopback(&port, data_after_command ? 0 : 4);
        if (data_after_command) filler_ = connect_to_port(port);
        // The host named is not the loopback address, so a client that connected where PASV points
        // would fail. The port is split into high and low bytes, e.g. 50000 gives 195,80.
        reply("227 Entering Passive Mode (127,9,8,7," + std::to_string(port >> 8) + "," +
              std::to_string(port & 255) + ")");
      } else if (word == "PORT") {
        unsigned a, b, c, d, hi, lo;
        // Only the last two numbers are used, as hi * 256 + lo; the parse result is not checked.
        std::sscanf(line.c_str(), "PORT %u,%u,%u,%u,%u,%u", &a, &b, &c, &d, &hi, &lo);
        port_port_ = hi * 256 + lo;
        reply("200 PORT command successful");
      } else if (word == "REST") {
        reply(rest_reply);
      } else {
        // The passive queue is freed only here, so a client cannot get its data connection before
        // this command has been read.
        make_room();
        reply(command_reply);
        // A 1xx preliminary reply means the data follows.
        if (command_reply[0] == '1') {
          int sock = data_connection();
          // Upload commands read until the client closes the data connection; every other transfer
          // command is sent data.
          if (word == "STOR" || word == "APPE")
            stored = read_all(sock);
          else
            send_all(sock, data);
          // Closing the data connection marks the end of data before the final reply goes out.
          close(sock);
          reply(final_reply);
        } else if (pasv_listener_ >= 0) {
          close(pasv_listener_);
          pasv_listener_ = -1;
        }
      }
    }
  }

  // Blocking connect; the socket is returned whether or not the connect succeeded.
  static int connect_to_port(unsigned port) {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback_address(port);
    connect(sock, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return sock;
  }
  // Takes the connection that filled the passive port's queue away.
  void make_room() {
    if (filler_ < 0) return;
    close(accept(pasv_listener_, nullptr, nullptr));
    close(filler_);
    filler_ = -1;
  }

  // -1 means not open; port_port_ holds the port from the last PORT command.
  int control_ = -1, pasv_listener_ = -1, filler_ = -1;
  unsigned port_port_ = 0;
  std::thread thread_;
};

// Keeps what the engine reports and answers "stop?" of the status screen
// with answer.
struct RecordingObserver : EngineObserver {
  // One progress call: the figures and whether it was the file's final report.
  struct Seen {
    TransferReport report;
    bool file_end;
  };
  std::vector<Seen> progress_seen;
  // Counts of transfer_starting calls, file_starting calls, and stop_requested calls for a screen
  // display.
  int starts = 0, files_started = 0, asked = 0;
  // What stop_requested returns for a screen display.
  StopRequest answer = STOP_NONE;

  void transfer_starting() override { ++starts; }
  void file_starting(const TransferReport&) override { ++files_started; }
  void progress(const TransferReport& report, bool file_end) override {
    progress_seen.push_back({report, file_end});
  }
  // Waits ask as a popup would; the copy asks as its display does.
  StopRequest stop_requested(int display_kind) override {
    if (display_kind != DISPLAY_SCREEN) return STOP_NONE;
    ++asked;
    return answer;
  }
};

// Every test here drives the fixture's site session; each test also gets a local file path under
// /tmp, removed in TearDown.
class TransferTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    // copy_data ends with COPY_STALLED only after this many seconds without data;
    // SilentServerStalls lowers it to 1.
    settings.network_timeout = 10;
    pending_keys.clear();
    // Every key read during a test comes from pending_keys.
    set_key_source(&scripted_key);
    // The process id keeps the path distinct between test processes running at once.
    std::snprintf(path_, sizeof path_, "/tmp/tarn_transfer_test_%d", static_cast<int>(getpid()));
  }
  void TearDown() override {
    // Restores the key source before the next test.
    set_key_source(nullptr);
    unlink(path_);
    SiteTest::TearDown();
  }

  // transfer2 receiving command from server into the local file, which
  // holds old_contents first. Ends the server's session.
  FtpResult receive_from(FakeServer& server, bool passive, const char* command,
                         const std::string& old_contents, TransferProgress* batch, int* done,
                         int options = 0, int display_kind = DISPLAY_POPUP) {
    connect_to(server, passive);
    int fd = local_file(old_contents);
    // The descriptor converts implicitly to a ReceiveSink; expected is the size the server will
    // send.
    const FtpResult result = transfer2(site, TRANSFER_RECEIVE, command, fd, server.data.size(), display_kind,
                                       batch, 1, done, "f", options);
    close(fd);
    // Shutting down the client end ends the server's read loop so that join returns; the socket is
    // closed only after the join.
    shutdown(site.control_socket, SHUT_RDWR);
    server.join();
    close(site.control_socket);
    site.control_socket = -1;
    return result;
  }

  // copy_data from sock into local, with its own batch record.
  static int copy_into(int sock, int local, int display_kind, TransferProgress* file) {
    TransferProgress batch{0, 0, 0, time_now()};
    int done = 0;
    const TransferJob job{TRANSFER_RECEIVE, display_kind, &batch, 1, &done, "f", nullptr};
    Conn data{sock, nullptr};
    return copy_data(site, job, data, local, file);
  }

  // Makes the session look connected to server: start() provides the control socket, and local and
  // remote addresses are both loopback with port 0, so a PORT names 127,0,0,1.
  void connect_to(FakeServer& server, bool passive) {
    site.set_up = 1;
    site.connected = 1;
    site.passive = passive ? 1 : 0;
    site.control_socket = server.start();
    sockaddr_in loopback = loopback_address(0);
    site.local_address = sockaddr_storage{};
    std::memcpy(&site.local_address, &loopback, sizeof loopback);
    site.remote_address = site.local_address;
  }

  // The local file with the given contents, open for reading and writing.
  int local_file(const std::string& contents) {
    // O_TRUNC followed by the write leaves the position at the end of contents, which a receive
    // takes as the resume offset, e.g. abc gives REST 3.
    int fd = open(path_, O_RDWR | O_CREAT | O_TRUNC, 0600);
    send_all_file(fd, contents);
    return fd;
  }
  static void send_all_file(int fd, const std::string& text) {
    // A single write with its result ignored.
    ssize_t n = write(fd, text.data(), text.size());
    (void)n;
  }
  // Reopens the path rather than using the test's descriptor, so that descriptor's position is
  // left alone.
  std::string file_contents() {
    int fd = open(path_, O_RDONLY);
    std::string all = read_all(fd);
    close(fd);
    return all;
  }

  char path_[64];
};

// Bytes cycle through the 23 letters a to w, so a shifted or cut copy differs from the original at
// most positions.
std::string sample_data(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 23);
  return data;
}

}  // namespace

// Each case runs one receive against its own server and checks the local file, the files counted,
// and whether any REST went out.
TEST_F(TransferTest, ReceiveOutcomes) {
  const std::string data = sample_data(100000);  // several blocks
  struct Case {
    const char* name;
    bool passive;
    const char* command;
    std::string old_contents, rest_reply, command_reply, final_reply;
    FtpResult result;
    std::string contents;
    int files_done;
    bool rest_sent;
  };
  // In "resume refused" the old file is longer than the data, and the expected contents show it
  // was emptied before the whole file was written. In "server reports failure" an empty file sends
  // no REST, and a 451 after the data still gives FTP_FAILED and no file counted.
  const std::vector<Case> cases = {
      {"resumed", true, "RETR f", "abc", "350 Restarting at 3", "150 Opening", "226 Done", FTP_OK,
       "abc" + data, 1, true},
      {"resume refused", true, "RETR f", std::string(data.size() + 10, 'z'), "502 Not implemented", "150 Opening",
       "226 Done", FTP_OK, data, 1, true},
      {"server reports failure", true, "RETR f", "", "", "150 Opening", "451 Local error", FTP_FAILED, data,
       0, false},
      {"command refused", true, "RETR f", "abc", "350 Restarting", "550 No such file", "", FTP_REFUSED, "abc",
       0, true},
      {"listing never resumes", true, "LIST", "", "", "150 Here it comes", "226 Done", FTP_OK, data, 1,
       false},
      {"active", false, "RETR f", "", "", "150 Opening", "226 Done", FTP_OK, data, 1, false},
  };
  for (const Case& c : cases) {
    FakeServer server;
    server.rest_reply = c.rest_reply;
    server.command_reply = c.command_reply;
    server.final_reply = c.final_reply;
    server.data = data;
    TransferProgress batch{0, 0, 0, time_now()};
    int done = 0;
    EXPECT_EQ(receive_from(server, c.passive, c.command, c.old_contents, &batch, &done), c.result)
        << c.name;
    EXPECT_EQ(file_contents(), c.contents) << c.name;
    EXPECT_EQ(done, c.files_done) << c.name;
    bool rest_sent = false;
    // rfind at position 0 tests for a prefix.
    for (const std::string& line : server.commands) rest_sent |= line.rfind("REST ", 0) == 0;
    EXPECT_EQ(rest_sent, c.rest_sent) << c.name;
    // Only a finished file is added to the batch; resumed plus transferred is the local file's
    // whole size, e.g. 3 + 100000 when resumed.
    if (c.files_done) {
      EXPECT_EQ(batch.resumed + batch.transferred, c.contents.size()) << c.name;
    }
    // Active mode: the first command is PORT, naming the loopback address from local_address.
    if (!c.passive) {
      EXPECT_EQ(server.commands[0].rfind("PORT 127,0,0,1,", 0), 0u) << c.name;
    }
  }
}

// With no options the file goes whole from byte 0 without REST, even though local_file left the
// position at its end.
TEST_F(TransferTest, SendsTheWholeFileFromItsStart) {
  FakeServer server;
  connect_to(server, true);
  const std::string data = sample_data(70000);
  int fd = local_file(data);  // the position is at the end: sending starts over
  int done = 0;
  EXPECT_EQ(transfer2(site, TRANSFER_SEND, "STOR f", fd, data.size(), DISPLAY_POPUP, nullptr, 1, &done, "f"), FTP_OK);
  close(fd);
  shutdown(site.control_socket, SHUT_RDWR);
  server.join();
  EXPECT_EQ(server.stored, data);
  EXPECT_EQ(done, 1);
  for (const std::string& line : server.commands) EXPECT_NE(line.rfind("REST", 0), 0u);
}

// An upload that goes on after the bytes the server holds: behind REST
// (refused: the whole file), or by a command that appends.
TEST_F(TransferTest, SendsAfterTheBytesTheServerHolds) {
  const std::string data = sample_data(70000);
  struct Case {
    const char* name;
    const char* command;
    int options;
    const char* rest_reply;
    std::string stored, rest;
  };
  // The local position is set to 1000, so REST 1000 is asked or APPE sends from byte 1000; a
  // refused REST sends all 70000 bytes.
  const Case cases[] = {
      {"REST agreed", "STOR f", TRANSFER_SEND_REST, "350 Restarting", data.substr(1000), "REST 1000"},
      {"REST refused", "STOR f", TRANSFER_SEND_REST, "502 Not here", data, "REST 1000"},
      {"APPE", "APPE f", TRANSFER_SEND_APPEND, "", data.substr(1000), ""},
  };
  for (const Case& c : cases) {
    FakeServer server;
    server.rest_reply = c.rest_reply;
    connect_to(server, true);
    int fd = local_file(data);
    lseek(fd, 1000, SEEK_SET);
    TransferProgress file{};
    int done = 0;
    EXPECT_EQ(transfer2(site, TRANSFER_SEND, c.command, fd, data.size(), DISPLAY_POPUP, nullptr, 1, &done, "f",
                        c.options, &file),
              FTP_OK)
        << c.name;
    close(fd);
    shutdown(site.control_socket, SHUT_RDWR);
    server.join();
    EXPECT_EQ(server.stored, c.stored) << c.name;
    // The record covers the whole file in every case, e.g. 1000 resumed plus 69000 transferred
    // when REST is agreed.
    EXPECT_EQ(file.resumed + file.transferred, data.size()) << c.name;
    std::string rest;
    for (const std::string& line : server.commands)
      if (line.rfind("REST", 0) == 0) rest = line;
    EXPECT_EQ(rest, c.rest) << c.name;
    // The REST goes just before the command it is for.
    if (!c.rest.empty()) {
      // The last command is the STOR, so the one just before it must be the REST.
      EXPECT_EQ(server.commands[server.commands.size() - 2], c.rest) << c.name;
    }
  }
}

// Nine bytes then end of data arrive on a socket pair, and each case queues one key; 0 means no
// key was pressed.
TEST_F(TransferTest, CopyEnds) {
  struct Case {
    const char* name;
    int display_kind;
    KeyCode key;
    bool writable;
    int end;
  };
  const std::vector<Case> cases = {
      {"end of data", DISPLAY_POPUP, 0, true, COPY_DONE},
      {"local write fails", DISPLAY_POPUP, 0, false, COPY_FAILED},
      {"S skips", DISPLAY_SCREEN, 's', true, COPY_SKIP},
      {"Q halts", DISPLAY_SCREEN, 'Q', true, COPY_HALT},
      {"Esc halts a popup", DISPLAY_POPUP, 27, true, COPY_HALT},
      {"Q means nothing to a popup", DISPLAY_POPUP, 'q', true, COPY_DONE},
  };
  for (const Case& c : cases) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    send_all(pair[1], "some data");
    close(pair[1]);
    pending_keys = {c.key};
    // /dev/full fails every write, so the copy ends with COPY_FAILED and nothing counted.
    int local = c.writable ? local_file("") : open("/dev/full", O_WRONLY);
    TransferProgress file{0, 0, 0, time_now()};
    EXPECT_EQ(copy_into(pair[0], local, c.display_kind, &file), c.end) << c.name;
    // Nine is the length of "some data"; the expected 9 for the S, Q and Esc cases means the copy
    // counts data already there before it acts on the key.
    EXPECT_EQ(file.transferred, c.end == COPY_FAILED ? 0u : 9u) << c.name;
    close(local);
    close(pair[0]);
  }
}

// The writer end stays open and silent, so the copy gets neither data nor end of file and can end
// only through the one-second timeout.
TEST_F(TransferTest, SilentServerStalls) {
  settings.network_timeout = 1;
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int local = local_file("");
  TransferProgress file{0, 0, 0, time_now()};
  EXPECT_EQ(copy_into(pair[0], local, DISPLAY_POPUP, &file), COPY_STALLED);
  close(local);
  close(pair[0]);
  close(pair[1]);
}

// The size is found while position 4 is kept; a descriptor that cannot seek gives -1.
TEST_F(TransferTest, FdSizeKeepsThePosition) {
  int fd = local_file("0123456789");
  lseek(fd, 4, SEEK_SET);
  EXPECT_EQ(fd_size(fd), 10);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 4);
  close(fd);
  EXPECT_EQ(fd_size(-1), -1);
}

// 80000 old bytes, more than the 50000 sent, show whether the file was emptied: accepted leaves
// exactly the data, refused leaves the old bytes untouched.
TEST_F(TransferTest, FromStartEmptiesTheFileOnlyWhenTheServerSends) {
  const std::string data = sample_data(50000);
  struct Case {
    const char* name;
    std::string command_reply;
    FtpResult result;
    std::string contents;
  };
  const std::vector<Case> cases = {
      {"accepted", "150 Opening", FTP_OK, data},
      {"refused", "550 No such file", FTP_REFUSED, std::string(80000, 'o')},
  };
  for (const Case& c : cases) {
    FakeServer server;
    server.command_reply = c.command_reply;
    server.data = data;
    int done = 0;
    EXPECT_EQ(receive_from(server, true, "RETR f", std::string(80000, 'o'), nullptr, &done,
                           TRANSFER_FROM_START),
              c.result)
        << c.name;
    EXPECT_EQ(file_contents(), c.contents) << c.name;
    for (const std::string& line : server.commands) EXPECT_NE(line.rfind("REST", 0), 0u) << c.name;
  }
}

// A writer thread sends 3 MiB plus 17 bytes, so the socket buffer fills and the copy must keep
// reading. The file is opened both plain and with O_APPEND, so each way of writing must move every
// byte.
TEST_F(TransferTest, CopiesEveryByteWhetherTheFileTakesSpliceOrNot) {
  const std::string data = sample_data(3 * 1024 * 1024 + 17);  // several blocks and a bit
  for (int extra_flags : {0, O_APPEND}) {  // O_APPEND files refuse splice
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::thread writer([&] {
      send_all(pair[1], data);
      close(pair[1]);
    });
    int local = open(path_, O_RDWR | O_CREAT | O_TRUNC | extra_flags, 0600);
    TransferProgress file{0, 0, 0, time_now()};
    EXPECT_EQ(copy_into(pair[0], local, DISPLAY_POPUP, &file), COPY_DONE) << extra_flags;
    writer.join();
    EXPECT_EQ(file.transferred, data.size()) << extra_flags;
    close(local);
    close(pair[0]);
    EXPECT_EQ(file_contents(), data) << extra_flags;
  }
}

// Two runs of 70000 x place line ends well past the first block, and the lone CR after two must
// survive. RETR turns each CRLF into LF while LIST keeps the wire bytes. Both count the wire size
// and send no REST, though the file held abc.
TEST_F(TransferTest, AsciiModeConvertsLineEndsNeverResumesAndCountsTheWire) {
  const std::string big(70000, 'x');  // line ends on both sides of a block boundary
  const std::string wire = "one\r\ntwo\rthree\r\n" + big + "\r\n" + big + "\r\n";
  const std::string local = "one\ntwo\rthree\n" + big + "\n" + big + "\n";
  site.transfer_type = TYPE_ASCII;
  for (const char* command : {"RETR f", "LIST"}) {
    FakeServer server;
    server.data = wire;
    TransferProgress batch{0, 0, 0, time_now()};
    int done = 0;
    EXPECT_EQ(receive_from(server, true, command, "abc", &batch, &done), FTP_OK) << command;
    // Listings keep their line ends.
    EXPECT_EQ(file_contents(), command[0] == 'R' ? local : wire) << command;
    EXPECT_EQ(batch.resumed + batch.transferred, wire.size()) << command;
    for (const std::string& line : server.commands) EXPECT_NE(line.rfind("REST", 0), 0u) << command;
  }
  FakeServer server;
  connect_to(server, true);
  int fd = local_file(local);
  TransferProgress batch{0, 0, 0, time_now()};
  int done = 0;
  // The send turns each LF back into CRLF and counts the longer wire form.
  EXPECT_EQ(transfer2(site, TRANSFER_SEND, "STOR f", fd, local.size(), DISPLAY_POPUP, &batch, 1, &done, "f"), FTP_OK);
  close(fd);
  shutdown(site.control_socket, SHUT_RDWR);
  server.join();
  EXPECT_EQ(server.stored, wire);
  EXPECT_EQ(batch.transferred, wire.size());
  // Resets the session's type so later tests do not run in ASCII.
  site.transfer_type = TYPE_UNKNOWN;
}

// Into memory: the text whole, a limit that stops the receive with memory
// bounded, a refusal, long listing lines cut as they come, no resumption.
TEST_F(TransferTest, ReceivesIntoMemory) {
  const std::uint64_t mib = 1 << 20;
  const std::string data = sample_data(3 * mib + 17);
  const std::string line = "-rw-r--r-- 1 u g 1 Jan  1  2020 f\r\n";
  // The middle line is 5 MiB of z; with a cutter it keeps only LISTING_TEXT_LINE_MAX of them, and
  // the lines around it survive.
  const std::string long_line = line + std::string(5 * mib, 'z') + "\r\n" + line;
  const std::string cut = line + std::string(LISTING_TEXT_LINE_MAX, 'z') + "\r\n" + line;
  struct Case {
    const char* name;
    const char* command;
    std::string sent, command_reply;
    std::uint64_t limit;
    bool cut_lines;
    FtpResult result;
    std::string kept;  // for FTP_TOO_LARGE: its start
  };
  // "past the limit" sends 3 MiB against a 1 MiB limit; the last case's limit lies just above the
  // sent size, so the cut listing ends normally.
  const std::vector<Case> cases = {
      {"whole", "RETR f", data, "150 Opening", 0, false, FTP_OK, data},
      {"past the limit", "RETR f", data, "150 Opening", mib, false, FTP_TOO_LARGE, data.substr(0, mib)},
      {"refused", "RETR f", data, "550 No such file", 0, false, FTP_REFUSED, ""},
      {"long line cut", "LIST", long_line, "150 Here it comes", 0, true, FTP_OK, cut},
      {"within the limit after the cut", "LIST", long_line, "150 Here it comes", 5 * mib + 200, true, FTP_OK,
       cut},
  };
  for (const Case& c : cases) {
    FakeServer server;
    server.command_reply = c.command_reply;
    server.data = c.sent;
    connect_to(server, true);
    std::string memory;
    ListingLineCutter lines;
    TransferProgress batch{0, 0, 0, time_now()};
    int done = 0;
    const FtpResult result =
        transfer2(site, TRANSFER_RECEIVE, c.command, ReceiveSink(memory, c.cut_lines ? &lines : nullptr),
                  c.sent.size(), DISPLAY_POPUP, &batch, 1, &done, "f", 0, nullptr, c.limit);
    shutdown(site.control_socket, SHUT_RDWR);
    server.join();
    close(site.control_socket);
    site.control_socket = -1;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(done, result == FTP_OK ? 1 : 0) << c.name;
    if (result == FTP_TOO_LARGE) {
      // Never more than the limit and one block read, nor held.
      EXPECT_GT(memory.size(), c.limit) << c.name;
      EXPECT_LE(memory.capacity(), c.limit + mib) << c.name;
      EXPECT_EQ(memory.substr(0, c.kept.size()), c.kept) << c.name;
    } else {
      EXPECT_EQ(memory, c.kept) << c.name;
    }
    // transferred counts every byte sent, including the z's the cutter dropped.
    if (result == FTP_OK) EXPECT_EQ(batch.transferred, c.sent.size()) << c.name;  // counted on the wire
    for (const std::string& l : server.commands) EXPECT_NE(l.rfind("REST", 0), 0u) << c.name;
  }
}

// A memory sink can only receive: a send into it fails with no file counted, before any server is
// involved.
TEST_F(TransferTest, MemoryOnlyReceives) {
  std::string memory;
  int done = 0;
  EXPECT_EQ(transfer2(site, TRANSFER_SEND, "STOR f", ReceiveSink(memory), 0, DISPLAY_POPUP, nullptr, 1, &done, "f"),
            FTP_FAILED);
  EXPECT_EQ(done, 0);
}

// The engine reports to the site's observer and takes its answer to "stop?".
TEST_F(TransferTest, TheObserverIsToldTheFiguresAndDecidesAStop) {
  // A screen display makes RecordingObserver's answer count; halt and skip give FTP_ABORTED and
  // FTP_SKIPPED with no file done, yet the final report still marks the file's end.
  const std::string data = sample_data(300000);
  struct Case {
    const char* name;
    StopRequest answer;
    FtpResult result;
    int files_done;
  };
  const Case cases[] = {
      {"goes on", STOP_NONE, FTP_OK, 1},
      {"halt", STOP_HALT, FTP_ABORTED, 0},
      {"skip", STOP_SKIP, FTP_SKIPPED, 0},
  };
  for (const Case& c : cases) {
    RecordingObserver seen;
    seen.answer = c.answer;
    site.observer = &seen;
    FakeServer server;
    server.data = data;
    int done = 0;
    EXPECT_EQ(receive_from(server, true, "RETR f", "", nullptr, &done, TRANSFER_FROM_START, DISPLAY_SCREEN),
              c.result)
        << c.name;
    // Puts the fixture's observer back before seen, a loop local, goes out of scope.
    site.observer = &keyboard_observer_;
    EXPECT_EQ(done, c.files_done) << c.name;
    EXPECT_EQ(seen.starts, 1) << c.name;
    EXPECT_EQ(seen.files_started, 1) << c.name;
    EXPECT_GE(seen.asked, 1) << c.name;
    // The file ends with its figures; those before it only grow.
    ASSERT_FALSE(seen.progress_seen.empty()) << c.name;
    const RecordingObserver::Seen& last = seen.progress_seen.back();
    EXPECT_TRUE(last.file_end) << c.name;
    EXPECT_EQ(last.report.files_done, c.files_done) << c.name;
    EXPECT_EQ(last.report.files_in_batch, 1) << c.name;
    EXPECT_STREQ(last.report.name, "f") << c.name;
    EXPECT_EQ(last.report.direction, TRANSFER_RECEIVE) << c.name;
    EXPECT_EQ(last.report.display_kind, DISPLAY_SCREEN) << c.name;
    EXPECT_EQ(last.report.file.expected, data.size()) << c.name;
    if (c.answer == STOP_NONE) {
      EXPECT_EQ(last.report.file.transferred, data.size()) << c.name;
    }
    // transferred never falls from one report to the next.
    std::uint64_t before = 0;
    for (const RecordingObserver::Seen& s : seen.progress_seen) {
      EXPECT_GE(s.report.file.transferred, before) << c.name;
      before = s.report.file.transferred;
    }
    if (c.answer == STOP_NONE) {
      EXPECT_EQ(file_contents(), data) << c.name;
    }
  }
}

// Passive: the command goes out while the data connection is being made,
// so a server that takes the connection only after the command is served,
// and a refusal ends the attempt without waiting for the connect.
TEST_F(TransferTest, PassiveCommandGoesOutWhileConnecting) {
  // data_after_command holds back the data connection until the transfer command arrives, so only
  // an engine that sends RETR before its connect completes can finish; on refusal the file keeps
  // old.
  const std::string data = sample_data(5000);
  struct Case {
    const char* name;
    const char* command_reply;
    FtpResult result;
    std::string contents;
  };
  const std::vector<Case> cases = {
      {"agreed", "150 Opening", FTP_OK, data},
      {"refused while connecting", "550 No such file", FTP_REFUSED, "old"},
  };
  for (const Case& c : cases) {
    FakeServer server;
    server.data_after_command = true;
    server.command_reply = c.command_reply;
    server.data = data;
    TransferProgress batch{0, 0, 0, time_now()};
    int done = 0;
    EXPECT_EQ(receive_from(server, true, "RETR f", "old", &batch, &done, TRANSFER_FROM_START), c.result)
        << c.name;
    // Only PASV and RETR go out, since TRANSFER_FROM_START asks no REST.
    EXPECT_EQ(server.commands, (std::vector<std::string>{"PASV", "RETR f"})) << c.name;
    EXPECT_EQ(file_contents(), c.contents) << c.name;
  }
}

// REST still comes between PASV and RETR, and a resumed receive appends.
TEST_F(TransferTest, PassiveResumeKeepsRestBeforeTheCommand) {
  // abc in the local file gives REST 3, expected between PASV and RETR.
  const std::string data = sample_data(3000);
  FakeServer server;
  server.data_after_command = true;
  server.data = data;
  TransferProgress batch{0, 0, 0, time_now()};
  int done = 0;
  EXPECT_EQ(receive_from(server, true, "RETR f", "abc", &batch, &done), FTP_OK);
  EXPECT_EQ(server.commands, (std::vector<std::string>{"PASV", "REST 3", "RETR f"}));
  EXPECT_EQ(file_contents(), "abc" + data);
}

// After a passive command has worked on the connection, the next transfer
// sends the command asked ahead, PASV, REST and RETR in one write and reads
// their replies in order; a refused REST sends the file from its start.
TEST_F(TransferTest, LaterTransfersSendTheirCommandsTogether) {
  // The first transfer proves passive works on this connection; afterwards pipelining_possible
  // holds and the second transfer writes its commands together.
  const std::string data = sample_data(4000);
  struct Case {
    const char* name;
    std::string old_contents, rest_reply, contents;
    std::vector<std::string> commands;
  };
  const std::vector<Case> cases = {
      {"whole file", "", "350 Restarting", data, {"MDTM f", "PASV", "RETR f"}},
      {"resumed", "abc", "350 Restarting", "abc" + data, {"MDTM f", "PASV", "REST 3", "RETR f"}},
      {"resume refused", "abc", "502 No", data, {"MDTM f", "PASV", "REST 3", "RETR f"}},
  };
  for (const Case& c : cases) {
    FakeServer server;
    server.data_after_command = true;
    server.rest_reply = c.rest_reply;
    server.data = data;
    connect_to(server, true);
    site.connections = 1;
    site.passive_proven = 0;  // a new connection: no passive command has worked on it
    TransferProgress batch{0, 0, 0, time_now()};
    int done = 0;
    int fd = local_file("");
    ASSERT_EQ(transfer2(site, TRANSFER_RECEIVE, "RETR f", fd, data.size(), DISPLAY_POPUP, &batch, 1, &done, "f"),
              FTP_OK) << c.name;
    close(fd);
    EXPECT_TRUE(pipelining_possible(site)) << c.name;
    fd = local_file(c.old_contents);
    // Only command is set; cls and reply receive MDTM's answer.
    AskAhead ahead{"MDTM f"};
    EXPECT_EQ(transfer2(site, TRANSFER_RECEIVE, "RETR f", fd, data.size(), DISPLAY_POPUP, &batch, 1, &done, "f", 0,
                        nullptr, 0, &ahead),
              FTP_OK) << c.name;
    close(fd);
    shutdown(site.control_socket, SHUT_RDWR);
    server.join();
    close(site.control_socket);
    site.control_socket = -1;
    EXPECT_EQ(file_contents(), c.contents) << c.name;
    // Class 2 comes from the 213 reply, and the whole last line is kept.
    EXPECT_EQ(ahead.cls, 2) << c.name;
    EXPECT_EQ(ahead.reply, "213 20200701123456") << c.name;
    // The first transfer contributes its own PASV and RETR ahead of the second's commands.
    std::vector<std::string> expected = {"PASV", "RETR f"};
    expected.insert(expected.end(), c.commands.begin(), c.commands.end());
    EXPECT_EQ(server.commands, expected) << c.name;
    // The first transfer's commands went one at a time; the second's together.
    std::vector<bool> together = {false, false};
    // In the second transfer every command but the last arrives together with the next, e.g. four
    // commands give true, true, true, false.
    for (size_t i = 0; i < c.commands.size(); ++i) together.push_back(i + 1 < c.commands.size());
    EXPECT_EQ(server.sent_with_next, together) << c.name;
  }
}
