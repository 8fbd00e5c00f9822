// The reply-line reader and the continuation rule of multi-line replies, fed
// a byte stream as the control connection delivers it.
#include "ftp/exchange.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReplyReader reader;
  std::string first;  // the first line of the reply being read
  for (std::size_t i = 0; i < size; ++i) {
    if (!reader.feed(static_cast<char>(data[i]))) continue;
    const std::string& line = reader.line();
    FUZZ_CHECK(!line.empty());
    FUZZ_CHECK(line.size() <= static_cast<std::size_t>(REPLY_LINE_MAX));
    FUZZ_CHECK(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    const int reply_class_found = reply_class(line);
    FUZZ_CHECK(reply_class_found >= 0 && reply_class_found <= 9);
    const bool is_first = first.empty();
    if (is_first) first = line;
    if (reader.continuing()) continue;
    // A reply ends on its only line, or on a line carrying the first one's code.
    FUZZ_CHECK(is_first || line.compare(0, 3, first, 0, 3) == 0);
    reader.reset();
    first.clear();
  }
  return 0;
}
