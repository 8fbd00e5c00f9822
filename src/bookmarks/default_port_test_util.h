// For tests of the bookmark notations: the default-port setting at 21 while
// a test runs, restored after it.
#pragma once
#include "config/settings.h"

class DefaultPort21 {
 public:
  DefaultPort21() : saved_(settings.default_port) { settings.default_port = 21; }
  ~DefaultPort21() { settings.default_port = saved_; }
  DefaultPort21(const DefaultPort21&) = delete;
  DefaultPort21& operator=(const DefaultPort21&) = delete;

 private:
  int saved_;
};
