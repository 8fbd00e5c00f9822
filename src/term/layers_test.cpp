#include "term/layers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> drawn;
void draw_base() { drawn.push_back("base"); }
}  // namespace

TEST(ScreenLayers, DrawBottomUpAndAWindowClosedAfterAResizeRedrawsTheRest) {
  drawn.clear();
  set_base_layer(draw_base);
  auto lower = [] { drawn.push_back("lower"); };
  auto upper = [] { drawn.push_back("upper"); };
  {
    ScreenLayer a(lower);
    {
      ScreenLayer b(upper);
      redraw_layers();
      EXPECT_EQ(drawn, (std::vector<std::string>{"base", "lower", "upper"}));
      drawn.clear();
    }
    // Closed on the screen it opened on: what it saved underneath goes back.
    EXPECT_TRUE(drawn.empty());
    next_screen_generation();
  }
  // Closed after a resize: the layers left draw again instead.
  EXPECT_EQ(drawn, std::vector<std::string>{"base"});
  set_base_layer(nullptr);
}
