// What one viewing keeps between keys, and the key handling behind
// text_viewer(); the drawing lives in viewer.cpp.
#pragma once
#include <string>

#include "term/keys.h"

constexpr int VIEWER_MAX_SHIFT = 256;
constexpr int VIEWER_SEARCH_SIZE = 128;  // 127 characters and the NUL
constexpr int VIEWER_SAVE_NAME_SIZE = 256;

struct Viewer {
  const char* const* lines = nullptr;
  int count = 0;
  int top = 0;    // line on the first text row
  int shift = 0;  // columns cut off at the left
  int page = 0;      // rows - 2
  int last_top = 0;  // max(count + 1 - (rows - 1), 0): the end mark on the last row
  std::string search;
};

Viewer make_viewer(const char* const* lines, int count, int rows);
// Page and last top line for a screen of rows; the top line stays in range.
void fit_viewer(Viewer& v, int rows);
// Acts on one key; 1 when the key leaves the viewer, else 0.
int viewer_key(Viewer& v, KeyCode key);
// From line top + 1 on, the first line holding the search text becomes the
// top line (never beyond last_top); nothing changes when none holds it.
void search_forward(Viewer& v);
// Writes every line followed by "\n" to path, created or emptied; 0 when every
// write and the close succeeded, else -1.
int save_lines(const char* path, const char* const* lines, int count);
