#include "term/keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "term/key_decoder.h"
#include "term/test_pty_screen.h"

namespace {

// Bytes that arrive at given times; reading advances a simulated clock.
struct ScriptedBytes final : ByteSource {
  struct Arrival {
    int byte;
    int after_ms;  // time after the previous byte was there
  };
  std::deque<Arrival> queue;
  std::vector<int> waits;

  int read_byte(int wait) override {
    waits.push_back(wait);
    if (queue.empty()) return -1;
    Arrival& next = queue.front();
    if (wait >= 0 && next.after_ms > wait) {
      next.after_ms -= wait;
      return -1;
    }
    const int byte = next.byte;
    queue.pop_front();
    return byte;
  }
  void unread_byte(int byte) override { queue.push_front({byte, 0}); }
};

std::vector<ScriptedBytes::Arrival> together(const std::string& bytes) {
  std::vector<ScriptedBytes::Arrival> out;
  for (unsigned char c : bytes) out.push_back({c, 0});
  return out;
}

}  // namespace

TEST(KeyDecoder, SequencesAndTimings) {
  struct Case {
    const char* what;
    std::vector<ScriptedBytes::Arrival> input;
    std::vector<KeyCode> keys;
  };
  const std::vector<Case> cases = {
      {"lone ESC", together("\x1b"), {27}},
      {"back-quote", together("`"), {27}},
      {"Alt-x typed by hand", {{27, 0}, {'x', 390}}, {301}},
      {"ESC then x too late", {{27, 0}, {'x', 410}}, {27, 'x'}},
      {"capital after ESC", together("\x1bX"), {0}},
      {"ESC ESC", together("\x1b\x1b"), {257}},
      {"two sequences together", together("\x1b[A\x1b[B"), {328, 336}},
      {"ESC [ alone", {{27, 0}, {'[', 0}, {'A', 50}}, {282, 'A'}},
      {"ESC O alone", together("\x1bO"), {0}},
      {"more than 7 bytes", together("\x1b" "abcdefghi"), {0, 'h', 'i'}},
      {"back-quote inside a sequence", together("\x1b`"), {297}},
      {"8-bit and NUL bytes", together(std::string("\xe9\0", 2)), {0xe9, 0}},
      {"sequence of 7 bytes", together("\x1b[34~\x1b[2~"), {349, 338}},
  };
  for (const Case& c : cases) {
    ScriptedBytes in;
    in.queue.assign(c.input.begin(), c.input.end());
    std::vector<KeyCode> got;
    while (!in.queue.empty()) got.push_back(decode_key(in, -1));
    EXPECT_EQ(got, c.keys) << c.what;
  }
}

TEST(KeyDecoder, WaitsOnlyForTheFirstByteAfterEsc) {
  ScriptedBytes in;
  in.queue.assign({{27, 0}, {'[', 0}, {'A', 0}});
  EXPECT_EQ(decode_key(in, 0), 328);
  EXPECT_EQ(in.waits, (std::vector<int>{0, ESC_WAIT_MS, 0, 0}));

  ScriptedBytes empty;
  EXPECT_EQ(decode_key(empty, 0), 0);
  EXPECT_EQ(empty.waits, std::vector<int>{0});
}

TEST(KeyDecoder, KeySourceReplacesTheTerminal) {
  set_key_source([](int delay) -> KeyCode { return 1000 + delay; });
  EXPECT_EQ(get_key(), 999);
  EXPECT_EQ(poll_key(), 1000);
  EXPECT_EQ(read_key(5), 1005);
  set_key_source(nullptr);
}

// The idle task runs before every wait and sets how long it lasts; a wait
// that ends without a key is only a turn for the task, never a key.
TEST(KeyDecoder, IdleKeyRunsTheIdleTaskUntilAKeyComes) {
  static int calls;
  static std::vector<int> waits;
  calls = 0;
  waits.clear();
  set_idle_task([] { return ++calls < 3 ? 250 : -1; });
  set_key_source([](int delay) -> KeyCode {
    waits.push_back(delay);
    return delay < 0 ? 'x' : 0;
  });
  EXPECT_EQ(get_idle_key(), 'x');
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(waits, (std::vector<int>{250, 250, -1}));
  EXPECT_EQ(get_key(), 'x');  // plain waits leave the task alone
  EXPECT_EQ(calls, 3);
  set_idle_task(nullptr);
  waits.clear();
  EXPECT_EQ(get_idle_key(), 'x');
  EXPECT_EQ(waits, std::vector<int>{-1});
  set_key_source(nullptr);
}

TEST(KeyTerminal, ReadsKeysFromARealTerminal) {
  PtyScreen pty;
  if (!pty.ok()) GTEST_SKIP() << "no xterm terminal description";
  using Clock = std::chrono::steady_clock;

  auto start = Clock::now();
  EXPECT_EQ(poll_key(), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));

  // Bytes that follow a sequence at once belong to it, so each key is typed
  // only after the one before has been read. A bounded wait keeps a failure
  // from hanging the test.
  const int wait = 3000;
  pty.type("\x1b[A\x1b[B");
  EXPECT_EQ(get_key(), 328);
  EXPECT_EQ(read_key(wait), 336);

  pty.type("\x1b");
  start = Clock::now();
  EXPECT_EQ(read_key(wait), 27);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(350));

  pty.type("`");
  EXPECT_EQ(read_key(wait), 27);
  pty.type("\x1bx");
  EXPECT_EQ(read_key(wait), 301);
  pty.type("\r");
  EXPECT_EQ(read_key(wait), 13);  // Enter is not turned into a newline
}

TEST(KeyTerminal, KeysTypedWhileTheScreenIsHeldComeAfterInOrder) {
  PtyScreen pty;
  if (!pty.ok()) GTEST_SKIP() << "no xterm terminal description";
  screen_hold("too small");
  pty.type("ab\x1b[A");
  // Taken from the terminal, but kept back while nothing can be drawn.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(read_key(50), 0);
  screen_release();
  EXPECT_EQ(read_key(3000), 'a');
  EXPECT_EQ(read_key(3000), 'b');
  EXPECT_EQ(read_key(3000), 328);
  EXPECT_EQ(poll_key(), 0);
}
