#include "ftp/engine_observer.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "term/key_codes.h"
#include "term/keys.h"

namespace {

std::deque<KeyCode> typed;

KeyCode next_typed(int /*delay*/) {
  if (typed.empty()) return 0;
  const KeyCode key = typed.front();
  typed.pop_front();
  return key;
}

}  // namespace

// Behind a popup, Esc stops the wait (and drops what was typed before
// it); any other key is kept for the panel once the wait is over, in
// order and up to a limit; the keys of the transfer screen are its own.
TEST(KeyboardObserver, KeysTypedBehindAPopupAreTheNextCommands) {
  set_key_source(next_typed);
  KeyboardObserver observer;
  typed = {'x', 'Q'};
  EXPECT_EQ(observer.stop_requested(DISPLAY_SCREEN), STOP_NONE);
  EXPECT_EQ(observer.stop_requested(DISPLAY_SCREEN), STOP_HALT);
  typed = {'i', KC_ESC, 'j', 'k'};
  EXPECT_EQ(observer.stop_requested(DISPLAY_POPUP), STOP_NONE);
  EXPECT_EQ(observer.stop_requested(DISPLAY_POPUP), STOP_HALT);
  EXPECT_EQ(observer.stop_requested(DISPLAY_POPUP), STOP_NONE);
  EXPECT_EQ(observer.stop_requested(DISPLAY_POPUP), STOP_NONE);
  typed = {'z'};
  EXPECT_EQ(get_idle_key(), 'j');
  EXPECT_EQ(get_idle_key(), 'k');
  EXPECT_EQ(get_idle_key(), 'z');  // then the terminal again

  for (int i = 0; i < TYPED_AHEAD_MAX + 5; i++) {
    typed = {'a' + i % 26};
    observer.stop_requested(DISPLAY_POPUP);
  }
  std::vector<KeyCode> taken;
  typed = {'!'};
  for (KeyCode key; (key = get_idle_key()) != '!';) taken.push_back(key);
  EXPECT_EQ(taken.size(), static_cast<std::size_t>(TYPED_AHEAD_MAX));
  EXPECT_EQ(taken.front(), 'a');
  set_key_source(nullptr);
}
