// Commands to the server and its replies on the control connection.
#pragma once

struct Session;
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/ftp_result.h"

constexpr int COMMAND_BUFFER = 16384;  // command + CR LF + NUL
constexpr int REPLY_LINE_MAX = 8191;

// Sends the formatted command (none: only reads a reply), reads the whole
// reply, logs both, and reconnects and repeats the command after a dropped
// connection. code receives the reply class (0: no reply), reply the last
// reply line.
FtpResult SendToServer(Session& s, int* code, std::string* reply, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The last reply line SendToServer read, for showing the server's own words
// when it refuses something.
const std::string& last_reply(const Session& s);
// Every line of the reply read last, first to last.
const std::vector<std::string>& last_reply_lines(const Session& s);
// Whether command (without its line end) can go out as one whole line: no
// CR, LF or NUL inside, and short enough for the command buffer.
bool sendable_command(const std::string& command);
FtpResult WriteControlConnection(Session& s, const char* line);
// Reads one whole reply. FTP_OK with the reply's class in *cls (1 to 5, 0
// for a line without a code) and its last line in *reply; otherwise no
// reply was read and *cls is 0: FTP_LOST (the connection is closed),
// FTP_ABORTED (not connected while logging in).
FtpResult ReadControlConnection(Session& s, int* cls, std::string* reply);
void CloseControlConnection(Session& s);
// Reply bytes have arrived and wait to be read (a socket that shows
// nothing may still have them).
bool ControlInputPending(Session& s);
FtpResult RestoreControlConnection(Session& s);

// Position of word in text ignoring case, or npos.
std::size_t find_nocase(const std::string& text, const std::string& word);

// Splits a reply into lines and follows the continuation rule; fed one byte
// at a time so the socket reader and the tests share it.
class ReplyReader {
 public:
  // Returns true when the byte completed a line (see line()).
  bool feed(char byte);
  const std::string& line() const { return line_; }
  // After a completed line: true while more lines of the reply follow.
  bool continuing() const { return continuing_; }
  void reset();

 private:
  std::string current_, line_, code_;
  bool first_ = true, continuing_ = false;
};

int reply_class(const std::string& line);

// The command word of a command line ("LIST" of "LIST -la\r\n").
std::string_view command_verb(const char* command);
// A command that moves data over the connection set up just before it.
bool is_data_command(std::string_view verb);
// False when reply (its last line) cannot be the answer to command: a
// preliminary reply to anything but a transfer, a passive address to
// anything but the passive command, and the like.
bool reply_fits(const char* command, const std::string& reply);
