// The MLSD line reader, fed each line of the input as the listing frame
// hands lines over (at most LISTING_LINE_MAX characters, line ends cut off).
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string_view>

#include "fuzz_support.h"
#include "transfer/listing_mlsd.h"

namespace {

// What an accepted line must give, whatever the server sent.
void check_line(std::string_view line, const ListingLine& got) {
  FUZZ_CHECK(!got.name.empty());
  // The name is the end of the line itself.
  FUZZ_CHECK(got.name.data() > line.data() && got.name.data() + got.name.size() == line.data() + line.size());
  const int kind = got.flags & ~FE_NO_DATE;
  FUZZ_CHECK(kind == FE_FILE || kind == FE_DIR || kind == FE_LINK);
  FUZZ_CHECK(std::strlen(got.rights) == 10);
  FUZZ_CHECK(got.rights[0] == (kind == FE_DIR ? 'd' : kind == FE_LINK ? 'l' : '-'));
  FUZZ_CHECK(got.size >= 0 || got.size == SIZE_UNKNOWN);
  const std::tm& t = got.time;
  if (got.flags & FE_NO_DATE) {
    FUZZ_CHECK(t.tm_year == 0 && t.tm_mon == 0 && t.tm_mday == 1 && t.tm_hour == 0 && t.tm_min == 0);
  } else {
    FUZZ_CHECK(t.tm_mon >= 0 && t.tm_mon <= 11 && t.tm_mday >= 1 && t.tm_mday <= 31);
    FUZZ_CHECK(t.tm_hour >= 0 && t.tm_hour <= 23 && t.tm_min >= 0 && t.tm_min <= 59);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz_text(data, size);
  std::tm now{};
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    // Each line in its own allocation, so a read past its end is caught.
    const std::string line = text.substr(start, std::min<std::size_t>(end - start, LISTING_LINE_MAX));
    start = end + 1;
    ListingLine got;
    clear_time(got.time);
    if (read_mlsd_line(line, now, got)) check_line(line, got);
  }
  return 0;
}
