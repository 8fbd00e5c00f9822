#include "term/layers.h"

#include <cstddef>
#include <vector>

#include "term/screen.h"

namespace {

struct Layer {
  LayerDraw draw;
  void* context;
  unsigned generation;  // of the screen the window was opened on
};

void (*base_layer)() = nullptr;
std::vector<Layer> layers;
unsigned generation = 0;
bool loose_drawing = false;

}  // namespace

void set_base_layer(void (*draw)()) { base_layer = draw; }

void push_layer(LayerDraw draw, void* context) { layers.push_back({draw, context, generation}); }

void pop_layer() {
  if (layers.empty()) return;
  const bool stale = layers.back().generation != generation;
  layers.pop_back();
  if (stale) redraw_layers();
}

void redraw_layers() {
  loose_drawing = false;
  if (base_layer != nullptr) base_layer();
  // A layer may open or close windows of its own only between keys, never
  // while drawing, so the stack stays as it is during this walk.
  for (std::size_t i = 0; i < layers.size(); ++i) layers[i].draw(layers[i].context);
  screen_update();
}

void note_loose_drawing() { loose_drawing = true; }

void forget_loose_drawing() { loose_drawing = false; }

void clean_under_window() {
  if (loose_drawing) redraw_layers();
}

unsigned screen_generation() { return generation; }

void next_screen_generation() { ++generation; }
