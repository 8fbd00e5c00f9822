// Reply lines and the continuation rule of multi-line replies.
#include <algorithm>
#include <cctype>
#include <string>

#include "ftp/exchange.h"
#include "ftp/login.h"

void ReplyReader::reset() {
  current_.clear();
  line_.clear();
  code_.clear();
  first_ = true;
  continuing_ = false;
}

bool ReplyReader::feed(char byte) {
  if (byte == '\r' || byte == '\n') {
    // Line ends at the start of a line are skipped: no empty lines.
    if (current_.empty()) return false;
    line_.swap(current_);
    current_.clear();
    if (first_) {
      code_ = line_.substr(0, 3);
      first_ = false;
    }
    if (continuing_ && line_.compare(0, 3, code_) == 0) continuing_ = false;
    if (line_.size() > 3 && line_[3] == '-') continuing_ = true;
    return true;
  }
  // A NUL would end the line early wherever it is used as text.
  if (byte == '\0') return false;
  if (current_.size() < static_cast<size_t>(REPLY_LINE_MAX)) current_.push_back(byte);
  return false;
}

// The first digit of the line; 0 when the line does not start with one.
int reply_class(const std::string& line) {
  if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) return 0;
  return line[0] - '0';
}

std::size_t find_nocase(const std::string& text, const std::string& word) {
  std::string lower_text = text, lower_word = word;
  str_lower(lower_text);
  str_lower(lower_word);
  return lower_text.find(lower_word);
}
