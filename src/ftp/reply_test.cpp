/*
 * Tests ReplyReader's continuation rule and its bounds, plus reply_class and find_nocase.
 * read_reply feeds bytes until the reader completes a line that does not continue, which is where
 * a client would stop reading a reply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftp/exchange.h"

namespace {
// Feeds a whole reply; returns the lines read until the reply ended.
std::vector<std::string> read_reply(const std::string& bytes, bool* ended) {
  // Bytes after the ending line are not fed.
  ReplyReader reader;
  std::vector<std::string> lines;
  *ended = false;
  for (char c : bytes) {
    if (reader.feed(c)) {
      lines.push_back(reader.line());
      if (!reader.continuing()) {
        *ended = true;
        break;
      }
    }
  }
  return lines;
}
}  // namespace

TEST(ReplyReader, FollowsTheContinuationRule) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    int cls;
  };
  // A line without a code keeps the reply open. Blank lines are skipped, and the '\r' left after
  // "200 OK\n" is never fed. " 211 inner" starts with a blank, so it does not match 211 and cannot
  // end the reply.
  const std::vector<Case> cases = {
      {"220-Welcome\r\n220-Second line\r\n220 Ready\r\n",
       {"220-Welcome", "220-Second line", "220 Ready"}, 2},
      {"230-Hello\r\nGuest login ok\r\n230 Done\r\n", {"230-Hello", "Guest login ok", "230 Done"}, 2},
      {"331 Password required\r\n", {"331 Password required"}, 3},
      {"\r\n\r\n200 OK\n\r", {"200 OK"}, 2},  // blank lines never make lines
      {"211-Status\r\n 211 inner\r\n211 End\r\n", {"211-Status", " 211 inner", "211 End"}, 2},
  };
  for (const Case& c : cases) {
    bool ended;
    auto lines = read_reply(c.bytes, &ended);
    EXPECT_TRUE(ended) << c.bytes;
    EXPECT_EQ(lines, c.lines) << c.bytes;
    EXPECT_EQ(reply_class(lines.back()), c.cls) << c.bytes;
  }
}

TEST(ReplyReader, HostileBytesStayBounded) {
  ReplyReader reader;
  std::string huge(20000, 'x');
  // Every one of the 20000 bytes returns false; only the first REPLY_LINE_MAX are kept and the NUL
  // is dropped.
  for (char c : huge) EXPECT_FALSE(reader.feed(c));
  EXPECT_FALSE(reader.feed('\0'));
  EXPECT_TRUE(reader.feed('\n'));
  EXPECT_EQ(reader.line().size(), static_cast<size_t>(REPLY_LINE_MAX));
  EXPECT_EQ(reply_class(reader.line()), 0);
  // Neither byte is a digit; the unsigned char cast keeps isdigit defined for the byte above 127.
  EXPECT_EQ(reply_class("\x01\xff"), 0);
}

TEST(FindNocase, IgnoresCase) {
  EXPECT_EQ(find_nocase("421 Timeout (900 seconds): closing", "timeout"), 4u);
  // "421 Timeout (900 seconds): " is 27 characters, so the upper-case CLOSING is found at 27.
  EXPECT_EQ(find_nocase("421 Timeout (900 seconds): CLOSING", "clos"), 27u);
  EXPECT_EQ(find_nocase("421 Service not available", "timeout"), std::string::npos);
}
