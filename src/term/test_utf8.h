// For tests: a UTF-8 character set (LC_CTYPE C.UTF-8) and the screen
// layer's UTF-8 text mode for the life of the object.
#pragma once
#include <clocale>
#include <string>

#include "term/text_width.h"

class Utf8Locale {
 public:
  Utf8Locale() : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    set_utf8_text(ok_);
  }
  ~Utf8Locale() {
    std::setlocale(LC_CTYPE, saved_.c_str());
    set_utf8_text(false);
  }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};
