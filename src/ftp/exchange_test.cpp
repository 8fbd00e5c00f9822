/*
 * Tests the control connection exchange over a socket pair: what the server says is written into
 * the far end pair_[1], and received() is checked against the command line that went out. The
 * cases follow SendToServer's path. A command is checked as one whole line before anything is
 * sent. Unasked replies are read and logged first. The reply is read byte by byte, so replies that
 * arrive together are split. A reply that cannot answer the command, never ends, or is abandoned
 * closes the connection. ReadControlConnection's result and class, each session's own last reply,
 * and reply_fits are also checked on their own.
 */
#include "ftp/exchange.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ftp/session.h"
#include "ftp/site_test_util.h"
#include "panels/browsing_session.h"

namespace {

using SendToServerTest = PairedSiteTest;

// The user asks to stop at every look.
struct HaltingObserver : EngineObserver {
  // Every stop_requested answers STOP_HALT, so any wait that asks the observer ends as a halt.
  StopRequest stop_requested(int) override { return STOP_HALT; }
};

}  // namespace

TEST_F(SendToServerTest, SendsOnlyWholeSingleLines) {
  // With COMMAND_BUFFER 16384, the name is 16376 bytes and the command 16381, the most sendable()
  // allows (length < 16382). vsnprintf's limit of 16382 holds that command with its NUL, and
  // strcat's CR LF then fills all 16384 bytes. One byte more is cut short by vsnprintf and
  // refused.
  const std::string longest(COMMAND_BUFFER - 3 - 5, 'x');  // "STOR " + name + CR LF + NUL fill the buffer
  struct Case {
    const char* label;
    std::string name;
    bool sent;
  };
  const Case cases[] = {
      {"plain", "file.txt", true},
      {"as long as fits", longest, true},
      {"one byte too long", longest + "x", false},
      {"CR LF inside", "a\r\nDELE b", false},
      {"LF alone", "a\nb", false},
      {"CR alone", "a\rb", false},
  };
  for (const Case& c : cases) {
    // Only a command that goes out gets an answer queued; a refused one must leave the socket
    // untouched, or the next case would read a leftover reply.
    if (c.sent) answer_next("226 ok\r\n");
    int code = 0;
    const FtpResult result = SendToServer(site, &code, nullptr, "STOR %s", c.name.c_str());
    EXPECT_EQ(result, c.sent ? FTP_OK : FTP_FAILED) << c.label;
    EXPECT_EQ(received(), c.sent ? "STOR " + c.name + "\r\n" : "") << c.label;
    // A refused command returns before any reply is read, so code keeps its 0.
    EXPECT_EQ(code, c.sent ? 2 : 0) << c.label;
  }
}

TEST_F(SendToServerTest, RefusesAnEmbeddedNul) {
  // %c with 0 puts a NUL inside the command: vsnprintf reports 8 bytes but strlen finds 6, so
  // sendable() refuses it.
  EXPECT_EQ(SendToServer(site, nullptr, nullptr, "STOR a%cb", 0), FTP_FAILED);
  EXPECT_EQ(received(), "");
}

TEST_F(SendToServerTest, RepliesArrivingTogetherAreReadOneByOne) {
  // A quick transfer's 150 and 226 often come in one segment.
  answer_next("150 Opening\r\n226-Done\r\n226 Really\r\n");
  int code = 0;
  std::string reply;
  EXPECT_EQ(SendToServer(site, &code, &reply, "RETR f"), FTP_OK);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(reply, "150 Opening");
  // The one read took in the whole segment, so the 226 lines wait in the session's buffered input
  // rather than on the socket.
  EXPECT_TRUE(ControlInputPending(site));
  // A null format sends nothing and reads the reply still owed to RETR.
  EXPECT_EQ(SendToServer(site, &code, &reply, nullptr), FTP_OK);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(reply, "226 Really");
  EXPECT_FALSE(ControlInputPending(site));
  // What a closed connection left unread is never taken for a reply.
  answer_next("200 one\r\n200 two\r\n");
  EXPECT_EQ(SendToServer(site, &code, &reply, "NOOP"), FTP_OK);
  EXPECT_TRUE(ControlInputPending(site));
  // Closing resets the buffered input, so the unread "200 two" is gone.
  CloseControlConnection(site);
  EXPECT_FALSE(ControlInputPending(site));
}


TEST_F(SendToServerTest, RepliesThatCameUnaskedNeverAnswerTheNextCommand) {
  settings.network_timeout = 5;
  struct Case {
    const char* label;
    std::string waiting, command, answer;
  };
  const Case cases[] = {
      {"a 150 after its 226", "150 Late opening\r\n", "PWD", "257 \"/\" is here"},
      {"a stray line after a transfer", "226 Really done\r\n", "CWD /a", "250 ok"},
      {"a stray multi-line reply", "211-Status\r\n x\r\n211 End\r\n", "NOOP", "200 ok"},
      {"two stray replies", "226 one\r\n226 two\r\n", "NOOP", "200 after two"},
      {"only line ends", "\r\n\n", "NOOP", "200 fine"},
      {"nothing waiting", "", "TYPE I", "200 Type set"},
  };
  for (const Case& c : cases) {
    // These bytes are written before the command, so they already wait unasked when SendToServer
    // runs; an empty string writes nothing.
    ASSERT_EQ(write(pair_[1], c.waiting.data(), c.waiting.size()), static_cast<ssize_t>(c.waiting.size()));
    answer_next(c.answer + "\r\n");
    int code = 0;
    std::string reply;
    // For "only line ends", stray_reply_waiting reads the line ends away and no reply is read; the
    // 211 lines count as one stray reply.
    EXPECT_EQ(SendToServer(site, &code, &reply, "%s", c.command.c_str()), FTP_OK) << c.label;
    EXPECT_EQ(received(), c.command + "\r\n") << c.label;
    EXPECT_EQ(reply, c.answer) << c.label;
    EXPECT_EQ(code, 2) << c.label;
    EXPECT_FALSE(ControlInputPending(site)) << c.label;
  }
}

TEST_F(SendToServerTest, AReplyThatCannotAnswerTheCommandClosesTheConnection) {
  settings.network_timeout = 5;
  struct Case {
    const char* command;
    std::string answer;
    bool fits;
  };
  const Case cases[] = {
      {"RETR f", "227 Entering Passive Mode (127,0,0,1,1,1)", false},
      {"PASV", "150 Opening data connection", false},
      {"CWD /pub", "257 \"/pub\" created", false},
      {"TYPE I", "125 Data connection already open", false},
      {"PASV", "227 Entering Passive Mode (127,0,0,1,1,1)", true},
      {"RETR f", "150 Opening data connection", true},
      {"LIST", "125 Data connection already open", true},
      {"PWD", "257 \"/\"", true},
      {"RETR f", "550 No such file", true},
  };
  for (const Case& c : cases) {
    // A misfit in an earlier case closed the connection, so each case starts connected again.
    site.connected = 1;
    answer_next(c.answer + "\r\n");
    int code = 0;
    const FtpResult result = SendToServer(site, &code, nullptr, "%s", c.command);
    EXPECT_EQ(received(), std::string(c.command) + "\r\n") << c.command << " / " << c.answer;
    // Out of step, exchange stops without repeating the command and, no longer connected, returns
    // FTP_FAILED rather than out_of_step's FTP_LOST.
    EXPECT_EQ(result, c.fits ? FTP_OK : FTP_FAILED) << c.command << " / " << c.answer;
    // Out of step: no reply answers the command, so there is no class.
    EXPECT_EQ(code, c.fits ? reply_class(c.answer) : 0) << c.command << " / " << c.answer;
    EXPECT_EQ(site.connected, c.fits ? 1 : 0) << c.command << " / " << c.answer;
    if (!c.fits) {
      // The pair's end was closed with the connection: a fresh one.
      close(pair_[1]);
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
      fcntl(pair_[1], F_SETFL, O_NONBLOCK);
      site.control_socket = pair_[0];
    }
  }
}

TEST_F(SendToServerTest, AReplyThatNeverEndsIsBoundedInTimeAndSize) {
  settings.network_timeout = 1;
  const int saved_login = site.login_in_progress;
  site.login_in_progress = 1;  // a lost connection is not logged in to again
  // Only a part of a reply within the time: lost, whatever trickled in.
  ASSERT_EQ(write(pair_[1], "220-Hello\r\n220-and", 18), 18);
  int code = 0;
  // Without a command the lost connection is not retried, and exchange reports FTP_FAILED because
  // it is no longer connected.
  EXPECT_EQ(SendToServer(site, &code, nullptr, nullptr), FTP_FAILED);
  EXPECT_EQ(code, 0);  // no reply came whole
  EXPECT_EQ(site.connected, 0);
  site.login_in_progress = saved_login;
}

TEST_F(SendToServerTest, AServerRefusalOfClassFourIsToldApartFromTheUsersAbort) {
  // The server's 4yz is a reply: read whole, the class beside the result.
  answer_next("450-Busy\r\n450 Try later\r\n");
  int code = -1;
  std::string reply;
  // The last line contains neither "timeout" nor "clos", so is_dropped does not take this 450 for
  // a dropped connection and the command is not repeated.
  EXPECT_EQ(SendToServer(site, &code, &reply, "RETR f"), FTP_OK);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(reply, "450 Try later");
  EXPECT_EQ(site.connected, 1);
  EXPECT_FALSE(site.reply_abandoned);
  // Esc while the reply is awaited: an abort, and no reply, so no class.
  HaltingObserver halting;
  site.observer = &halting;
  EXPECT_EQ(SendToServer(site, &code, &reply, "RETR g"), FTP_ABORTED);
  EXPECT_EQ(code, 0);
  // reply_abandoned is set only when the wait ended as DW_ESCAPE, so this shows the halting
  // observer ended it that way; exchange then returns FTP_ABORTED without repeating.
  EXPECT_TRUE(site.reply_abandoned);
  EXPECT_EQ(site.connected, 0);
  // SendToServer cleared the last reply, and no line came to replace it.
  EXPECT_EQ(last_reply(site), "");
}

TEST_F(SendToServerTest, ReadControlConnectionGivesTheResultAndTheClassApart) {
  struct Case {
    const char* label;
    std::string waiting;
    bool connected, logging_in, halted;
    FtpResult result;
    int cls;
  };
  // Order matters: the Esc case closes the connection, so only cases that need no connection may
  // follow it.
  const Case cases[] = {
      {"a refusal for now", "421 Busy\r\n", true, false, false, FTP_OK, 4},
      {"a lasting refusal", "550 No\r\n", true, false, false, FTP_OK, 5},
      {"a line without a code", "hello\r\n", true, false, false, FTP_OK, 0},
      {"Esc before the reply", "", true, false, true, FTP_LOST, 0},
      {"not connected", "", false, false, false, FTP_LOST, 0},
      {"not connected while logging in", "", false, true, false, FTP_ABORTED, 0},
  };
  HaltingObserver halting;
  for (const Case& c : cases) {
    if (!c.waiting.empty())
      ASSERT_EQ(write(pair_[1], c.waiting.data(), c.waiting.size()), static_cast<ssize_t>(c.waiting.size()));
    site.connected = c.connected ? 1 : 0;
    site.login_in_progress = c.logging_in ? 1 : 0;
    // Only an abandoned wait sets reply_abandoned, so it is cleared first to check each case
    // alone.
    site.reply_abandoned = false;
    site.observer = c.halted ? static_cast<EngineObserver*>(&halting) : &keyboard_observer_;
    int cls = -1;
    // Called directly, an Esc shows as FTP_LOST; only exchange turns it into FTP_ABORTED.
    EXPECT_EQ(ReadControlConnection(site, &cls, nullptr), c.result) << c.label;
    EXPECT_EQ(cls, c.cls) << c.label;
    EXPECT_EQ(site.reply_abandoned, c.halted) << c.label;
  }
  site.login_in_progress = 0;
}

TEST_F(SendToServerTest, EachSessionKeepsItsOwnLastReply) {
  int other_pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other_pair), 0);
  Session other;
  other.set_up = other.connected = 1;
  other.control_socket = other_pair[0];
  answer_next("257 \"/here\"\r\n");
  ASSERT_EQ(SendToServer(site, nullptr, nullptr, "PWD"), FTP_OK);
  const std::string features = "211-Features:\r\n MDTM\r\n211 End\r\n";
  ASSERT_EQ(write(other_pair[1], features.data(), features.size()), static_cast<ssize_t>(features.size()));
  ASSERT_EQ(SendToServer(other, nullptr, nullptr, nullptr), FTP_OK);
  EXPECT_EQ(last_reply(site), "257 \"/here\"");
  EXPECT_EQ(last_reply_lines(site), std::vector<std::string>{"257 \"/here\""});
  EXPECT_EQ(last_reply(other), "211 End");
  EXPECT_EQ(last_reply_lines(other), (std::vector<std::string>{"211-Features:", " MDTM", "211 End"}));
  CloseControlConnection(other);
  close(other_pair[1]);
}

TEST(ReplyFits, OnlyTheirOwnCommandsTakeOwnedReplies) {
  EXPECT_TRUE(reply_fits("LIST -la\r\n", "150 Here"));
  // The verb must match whole: LISTX is no transfer, so a preliminary 150 does not fit it.
  EXPECT_FALSE(reply_fits("LISTX\r\n", "150 Here"));
  EXPECT_TRUE(reply_fits("EPSV\r\n", "229 Entering Extended Passive Mode (|||6446|)"));
  EXPECT_FALSE(reply_fits("PASV\r\n", "229 Entering Extended Passive Mode (|||6446|)"));
  EXPECT_TRUE(reply_fits("NOOP\r\n", "200 ok"));
  EXPECT_TRUE(reply_fits("NOOP\r\n", "garbage"));
  EXPECT_EQ(command_verb("STOR a b\r\n"), "STOR");
  EXPECT_TRUE(is_data_command("STOR"));
  EXPECT_FALSE(is_data_command("PASV"));
}
