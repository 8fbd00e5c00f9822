// A listing reader through the common entry, read_listing(): the server kind
// comes from FUZZ_SERVER_KIND, so one source serves the five forms.
#include <cstring>
#include <ctime>
#include <vector>

#include "fuzz_support.h"
#include "transfer/listing.h"

#ifndef FUZZ_SERVER_KIND
#error "FUZZ_SERVER_KIND names the server kind whose reader is fuzzed"
#endif

namespace {

std::tm fixed_now() {
  std::tm now{};
  now.tm_year = 124;  // 15 June 2024, 10:00
  now.tm_mon = 5;
  now.tm_mday = 15;
  now.tm_hour = 10;
  return now;
}

// What every row must be, whatever the server sent.
void check_entries(const std::vector<FileEntry>& entries, int form) {
  if (form == LISTING_UNIX) {
    FUZZ_CHECK(!entries.empty());
    FUZZ_CHECK(std::strcmp(entries[0].name, "..") == 0);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const FileEntry& e = entries[i];
    FUZZ_CHECK(e.name != nullptr && e.raw_line != nullptr);
    const std::size_t name_length = std::strlen(e.name);
    FUZZ_CHECK(name_length > 0);
    FUZZ_CHECK(std::strpbrk(e.name, "\r\n") == nullptr);
    FUZZ_CHECK(form == LISTING_UNISYS || std::strcmp(e.name, ".") != 0);
    FUZZ_CHECK(std::strlen(e.raw_line) <= static_cast<std::size_t>(LISTING_LINE_MAX));
    FUZZ_CHECK(e.ext_offset >= 0 && static_cast<std::size_t>(e.ext_offset) <= name_length);
    FUZZ_CHECK(std::strlen(e.rights) <= 10);
    // One kind each; the date flags may stand beside it. A name a NUL cut
    // is of no kind, so that nothing sends the shorter name.
    const int kind = e.flags & ~(FE_NO_CLOCK | FE_NO_DATE);
    if (e.flags & FE_NAME_CUT)
      FUZZ_CHECK((kind & ~FE_NAME_CUT) == 0);
    else
      FUZZ_CHECK(kind == FE_DIR || kind == FE_FILE || kind == FE_LINK);
    FUZZ_CHECK(e.size >= 0 || e.size == SIZE_UNKNOWN);
    FUZZ_CHECK(e.index == static_cast<int>(i));
    FUZZ_CHECK(e.description == nullptr && e.contents == nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int form = listing_form(FUZZ_SERVER_KIND);
  const std::tm now = fixed_now();
  std::vector<FileEntry> entries;
  ListingStore store;
  // A plain directory, and a drive root where ".." has its own rule.
  for (const char* dir : {"/pub/incoming", "c:/"}) {
    FUZZ_CHECK(read_listing(FUZZ_SERVER_KIND, fuzz_text(data, size), dir, now, entries, store) == 0);
    check_entries(entries, form);
  }
  entries.clear();
  fuzz_release_texts();
  return 0;
}
