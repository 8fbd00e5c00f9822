// Commands sent together and their replies read in order.
#include "ftp/together.h"

#include <algorithm>

#include "config/debug_log.h"
#include "config/messages.h"
#include "ftp/cc_log.h"
#include "ftp/exchange.h"
#include "ftp/server_dir.h"
#include "ftp/session.h"

namespace {

// Commands in one packet: the replies to so few fit the socket buffers, so
// neither side can wait on the other with both buffers full.
constexpr std::size_t PACKET_COMMANDS = 32;

// One command alone, as every exchange does.
FtpResult ask_alone(Session& s, const std::string& command, int* code, std::string* reply) {
  return SendToServer(s, code, reply, "%s", command.c_str());
}

// Commands first to last - 1 together; *answered moves past each one
// answered.
FtpResult ask_packet(Session& s, const std::vector<std::string>& commands, std::size_t first, std::size_t last,
                     std::vector<int>* classes, std::vector<std::string>* replies, std::size_t* answered) {
  std::string text;
  for (std::size_t i = first; i < last; i++) text += commands[i] + "\r\n";
  const FtpResult written = WriteControlConnection(s, text.c_str());
  if (written != FTP_OK) return written;
  for (std::size_t i = first; i < last; i++) {
    const FtpResult read = ReadReplyTo(s, commands[i] + "\r\n", &(*classes)[i], true);
    if (read != FTP_OK) return read;
    (*replies)[i] = last_reply(s);
    *answered = i + 1;
  }
  return FTP_OK;
}

}  // namespace

FtpResult ReadReplyTo(Session& s, const std::string& line, int* code, bool sent_together) {
  std::string reply;
  const FtpResult result = SendToServer(s, code, &reply, nullptr);
  if (result == FTP_ABORTED) return result;
  bool in_step = s.connected || *code != 0;
  if (s.connected && !reply_fits(line.c_str(), reply)) {
    const std::string verb(command_verb(line.c_str()));
    cc_log(s, msg(M_RESP_OUT_OF_STEP), verb.c_str());
    CloseControlConnection(s);
    in_step = false;
    *code = 0;  // no reply answered it
  }
  if (!in_step && sent_together) {
    debug_log("commands sent together fell out of step: one at a time from now on\n");
    s.pipelining_refused = true;
  }
  if (!s.connected) return FTP_LOST;
  note_server_dir(s, line.c_str(), *code);
  return result;
}

FtpResult AskTogether(Session& s, const std::vector<std::string>& commands, std::vector<int>* classes,
                      std::vector<std::string>* replies) {
  classes->assign(commands.size(), 0);
  replies->assign(commands.size(), std::string());
  std::size_t next = 0;
  while (next < commands.size()) {
    if (!sendable_command(commands[next])) {
      cc_log(s, "%s", msg(M_RESP_COMMAND_NOT_SENT));
      next++;
      continue;
    }
    if (!s.connected || s.pipelining_refused) {
      const FtpResult result = ask_alone(s, commands[next], &(*classes)[next], &(*replies)[next]);
      if (result != FTP_OK) return result;
      next++;
      continue;
    }
    std::size_t last = next;
    while (last < commands.size() && last - next < PACKET_COMMANDS && sendable_command(commands[last])) last++;
    const FtpResult result = ask_packet(s, commands, next, last, classes, replies, &next);
    if (result == FTP_ABORTED) return result;
    // Lost on the way: what is left goes again, on a new connection.
  }
  return FTP_OK;
}
