/*
 * Checks how the screen observer answers engine events by setting display_mode. Each case starts
 * from the remote view with a chosen auto_switch_to_control value, fires a sequence of exchange,
 * login and trouble events, and expects a given view after every event. The fixture saves the two
 * globals the cases write and puts them back afterwards.
 */
#include "panels/screen_observer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "config/settings.h"
#include "core/display.h"
#include "ui/test_ui.h"

namespace {

class ScreenObserverViews : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    saved_mode_ = display_mode;
    saved_switch_ = settings.auto_switch_to_control;
  }
  // The globals are restored before the base teardown runs, so later tests start from the values
  // found at SetUp.
  void TearDown() override {
    display_mode = saved_mode_;
    settings.auto_switch_to_control = saved_switch_;
    UiTest::TearDown();
  }
  int saved_mode_ = 0, saved_switch_ = 0;
};

}  // namespace

// What the engine reports decides the view; the view a command began in
// comes back after it, except where the user must read why a login failed.
TEST_F(ScreenObserverViews, ExchangesAndLoginsChooseTheViewAboveTheEngine) {
  // No after_listing hook is passed, so a listing event would run nothing here.
  EngineObserver& shown = screen_observer();
  // Each step pairs one event with the display_mode expected right after it.
  struct Step {
    std::function<void()> event;
    int view_after;
  };
  struct Case {
    const char* label;
    int auto_switch;
    std::vector<Step> steps;
  };
  const auto started = [&] { shown.exchange_started(); };
  const auto ended = [&] { shown.exchange_ended(); };
  const auto login = [&] { shown.login_started(); };
  const auto logged_in = [&] { shown.login_ended(true); };
  const auto refused = [&] { shown.login_ended(false); };
  // The last case fires an end and a refused login with no start while auto-switch is on, and
  // expects the view to stay remote after both.
  const Case cases[] = {
      {"an exchange, watched by choice", 1, {{started, DM_CONTROL}, {ended, DM_REMOTE}}},
      {"an exchange, not watched", 0, {{started, DM_REMOTE}, {ended, DM_REMOTE}}},
      {"a login alone", 0, {{login, DM_CONTROL}, {logged_in, DM_REMOTE}}},
      {"a refused login alone stays to be read", 0, {{login, DM_CONTROL}, {refused, DM_CONTROL}}},
      {"a refused login inside a command: the command's view comes back", 0,
       {{started, DM_REMOTE}, {login, DM_CONTROL}, {refused, DM_CONTROL}, {ended, DM_REMOTE}}},
      {"a transfer's trouble is shown", 0, {{[&] { shown.transfer_trouble(); }, DM_CONTROL}}},
      {"an unmatched end changes nothing", 1, {{ended, DM_REMOTE}, {refused, DM_REMOTE}}},
  };
  for (const Case& c : cases) {
    // Every case begins from the remote view, so a view left by the previous case cannot carry
    // into the next.
    settings.auto_switch_to_control = c.auto_switch;
    display_mode = DM_REMOTE;
    for (const Step& step : c.steps) {
      step.event();
      EXPECT_EQ(display_mode, step.view_after) << c.label;
    }
  }
}
