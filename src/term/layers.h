// What the screen shows, bottom to top: the view of the display mode, then
// each modal window opened over it. When the terminal changes size every
// layer draws itself again, bottom first, laid out for the new size.
#pragma once

using LayerDraw = void (*)(void* context);

// The view under every window; set once at start-up.
void set_base_layer(void (*draw)());
void push_layer(LayerDraw draw, void* context);
// Closes the top layer. When the screen changed size while it was open,
// what its window saved underneath is stale: the layers left draw again.
void pop_layer();
// The base and every layer, bottom first, then the terminal is updated.
void redraw_layers();
// Something was drawn outside every layer (a progress popup): the next
// window must not keep it under itself.
void note_loose_drawing();
// Forgets such drawing, where drawing the layers again is not safe.
void forget_loose_drawing();
// Before a window saves the screen: the layers drawn again when loose
// drawing is on it, so that the window opens over a clean screen.
void clean_under_window();
// Changes whenever the screen changes size.
unsigned screen_generation();
void next_screen_generation();

// A window's layer for the time of one scope: draw() is called (without
// arguments) whenever the whole screen is drawn again.
class ScreenLayer {
 public:
  template <class Draw>
  explicit ScreenLayer(Draw& draw) {
    push_layer([](void* context) { (*static_cast<Draw*>(context))(); }, &draw);
  }
  ~ScreenLayer() { pop_layer(); }
  ScreenLayer(const ScreenLayer&) = delete;
  ScreenLayer& operator=(const ScreenLayer&) = delete;
};
