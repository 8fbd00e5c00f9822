/*
 * Checks the pure helpers of resumed uploads without a server: for each set of server features and
 * transfer type, the resume kind, the transfer command and the transfer options it leads to, and
 * that mfmt_time gives UTC whatever the local zone. Features come from a FEAT reply built in
 * memory, so each case states exactly what the server named.
 */
#include "transfer/upload_resume.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ftp/features.h"
#include "ftp/session.h"

namespace {

ServerFeatures features_of(std::vector<std::string> names) {
  names.insert(names.begin(), "211-Features:");
  names.emplace_back("211 End");
  return parse_features(names);
}

}  // namespace

TEST(UploadResume, HowAnUploadGoesOn) {
  struct Case {
    const char* name;
    int type;
    ServerFeatures features;
    UploadResume kind;
    const char* command;  // resumed at 5
    int options;
  };
  // Only REST STREAM gives UR_REST; other named features give APPE; a FEAT that gave nothing, or
  // any ASCII upload, cannot resume at all.
  const Case cases[] = {
      {"REST STREAM", TYPE_BINARY, features_of({" SIZE", " REST STREAM"}), UR_REST, "STOR f", TRANSFER_SEND_REST},
      {"no REST STREAM", TYPE_BINARY, features_of({" SIZE", " MDTM"}), UR_APPEND, "APPE f", TRANSFER_SEND_APPEND},
      {"FEAT refused", TYPE_BINARY, ServerFeatures{}, UR_NONE, "STOR f", 0},
      {"ASCII mode", TYPE_ASCII, features_of({" REST STREAM"}), UR_NONE, "STOR f", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upload_resume_kind(c.type, c.features), c.kind) << c.name;
    EXPECT_EQ(upload_command(c.kind, 5, "f"), c.command) << c.name;
    EXPECT_EQ(upload_options(c.kind, 5), c.options) << c.name;
    // A whole upload is a plain STOR whatever the server offers.
    EXPECT_EQ(upload_command(c.kind, 0, "f"), "STOR f") << c.name;
    EXPECT_EQ(upload_options(c.kind, 0), 0) << c.name;
  }
}

// TZ is set to a zone with summer time, so a local-time conversion would show as a two-hour shift;
// afterwards the old TZ is put back, or unset when there was none, and tzset rereads it.
TEST(UploadResume, MfmtTimeIsUtcWhateverTheZone) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  struct Case {
    std::time_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {1593606896, "20200701123456"},  // summer time in Berlin: 14:34:56 there
      {0, "19700101000000"},
      {951782400, "20000229000000"},
      {253402300799, "99991231235959"},
      {253402300800, ""},  // year 10000: no room in the field
  };
  for (const Case& c : cases) EXPECT_EQ(mfmt_time(c.seconds), c.text) << c.seconds;
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}
