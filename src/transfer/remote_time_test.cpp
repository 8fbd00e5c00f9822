#include "transfer/remote_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "transfer/file_transfer.h"
#include "transfer/listing_mlsd.h"

namespace {

TEST(MdtmTime, Replies) {
  struct Case {
    const char* reply;
    long long want;  // -1: not a time
  };
  // 2020-07-01 12:34:56 UTC
  constexpr long long kJuly = 1593606896;
  const std::vector<Case> cases = {
      {"213 20200701123456", kJuly},
      {"213 20200701123456.789", kJuly},  // the fraction is dropped, not rounded
      {"213 20200701123456.", -1},
      {"213 20200701123456 ", kJuly},
      {"213 20200701123456\r", kJuly},
      {"213 19700101000000", 0},
      {"213 20200229235959", 1583020799},
      {"213  20200701123456", -1},     // blank inside
      {"213 2020070112345", -1},       // short
      {"213 191200701123456", -1},     // the year-19100 fault of old servers
      {"213 20200431123456", -1},      // 31 April
      {"213 20201301123456", -1},
      {"213 2020-07-01 12:34:56", -1},
      {"213 20200701123456Z", -1},
      {"213 20200701123456.12a", -1},
      {"550 20200701123456", -1},      // refused, whatever follows
      {"212 20200701123456", -1},
      {"213", -1},
      {"", -1},
      {"213 \xff\xfe", -1},
  };
  for (const Case& c : cases) {
    std::time_t got = 42;
    EXPECT_EQ(mdtm_time(c.reply, got), c.want >= 0) << c.reply;
    EXPECT_EQ(static_cast<long long>(got), c.want >= 0 ? c.want : 42) << c.reply;
  }
}

// In a zone with summer time, the hour the clocks go back happens twice: an
// exact time keeps the one it was, a time of day alone is a guess.
TEST(ListedTime, ExactTimesNeedNoGuess) {
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  for (const char* utc : {"20201025003000", "20201025013000", "20200701123456", "20200115080910"}) {
    std::tm local{};
    ASSERT_TRUE(mlsd_time(utc, local)) << utc;
    std::time_t want = 0;
    ASSERT_TRUE(machine_time(utc, want));
    EXPECT_EQ(listed_time(local), want) << utc;
  }
  // A listed time of day (no zone) is local time, as before.
  std::tm listed{};
  listed.tm_year = 120;
  listed.tm_mon = 6;
  listed.tm_mday = 1;
  listed.tm_hour = 14;
  listed.tm_min = 34;
  EXPECT_FALSE(exact_time(listed));
  EXPECT_EQ(listed_time(listed), 1593606840);  // 12:34 UTC, summer time
  if (old != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
