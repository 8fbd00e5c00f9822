// For the dialog tests: a curses screen over a pseudo-terminal, scripted
// keys, fixed frame characters and a way to read the screen back.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/message_table.h"
#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "term/keys.h"
#include "term/test_pty_screen.h"

class UiTest : public ::testing::Test {
 public:
  // The keys handed out one by one; ESC once they run out, so no window
  // loop can hang a test.
  static inline std::vector<KeyCode> keys;
  static inline size_t next_key = 0;
  static inline int overrun = 0;
  // Called before each key is handed out, with the screen as drawn so far.
  static inline std::function<void()> before_key;

  static KeyCode scripted(int) {
    if (before_key) before_key();
    if (next_key < keys.size()) return keys[next_key++];
    ++overrun;
    return 27;
  }

  static std::string row_text(int row, int col, int len) {
    std::string text;
    for (int i = 0; i < len; ++i)
      text += static_cast<char>(PtyScreen::cell_at(row, col + i) & A_CHARTEXT);
    return text;
  }

 protected:
  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no xterm terminal description";
    get_screen_size(&screen_rows, &screen_cols);
    set_default_colours();
    reset_messages();
    for (MessageId id : {M_HBAR, M_VBAR}) set_message(id, id == M_HBAR ? "-" : "|");
    for (MessageId id : {M_LU, M_RU, M_LD, M_RD, M_LT, M_RT}) set_message(id, "+");
    set_message(M_PLACEHOLDER, ".");
    set_message(M_OK, "OK");
    set_message(M_YES, "Yes");
    set_message(M_NO, "No");
    script({});
    set_key_source(&scripted);
  }

  void TearDown() override {
    set_key_source(nullptr);
    before_key = nullptr;
    reset_messages();
  }

  static void script(std::vector<KeyCode> list) {
    keys = std::move(list);
    next_key = 0;
    overrun = 0;
  }

  PtyScreen pty;
};
