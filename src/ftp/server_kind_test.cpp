/*
 * Checks that lowered SYST replies map to server kinds by the first rule that matches, and that
 * str_trim strips set characters from both ends only.
 */
#include <gtest/gtest.h>

#include <string>

#include "ftp/login.h"
#include "ftp/session.h"

TEST(ServerKind, FirstMatchingRuleWins) {
  struct Case { const char* reply; int kind; };
  const Case cases[] = {
      {"215 UNIX Type: L8", SK_UNIX},
      {"215 UNIX Type: L8 PowerWeb", SK_POWERWEB},
      {"215 OS/2 operating system", SK_OS2},
      {"215 OS/2 NeoLogic server", SK_OS2_NEOLOGIC},
      {"215 OS/2 Hethmon", SK_OS2_NEOLOGIC},
      {"215 Windows_NT version 4.0", SK_WINDOWS_NT},
      {"215 MSDOS A N (WFTPD 2.0)", SK_WFTPD},
      {"215 War-FTPD", SK_WFTPD},
      {"215 Worldgroup", SK_WORLDGROUP},
      {"215 A Series FTP version 4", SK_UNISYS},
      {"215 VMS", SK_UNKNOWN},
      {"", SK_UNKNOWN},
  };
  for (const Case& c : cases) {
    std::string lowered = c.reply;
    // server_kind_from_syst matches lower-case words only, so each reply is lowered first; "215
    // VMS" and the empty reply match no rule.
    str_lower(lowered);
    EXPECT_EQ(server_kind_from_syst(lowered), c.kind) << c.reply;
  }
}

TEST(StrTrim, RemovesBothEnds) {
  struct Case { const char* in; const char* out; };
  // All-whitespace input must become empty, while inner spaces survive.
  const Case cases[] = {{"  host \r\n", "host"}, {"\t\n \r", ""}, {"", ""}, {"a b", "a b"}};
  for (const Case& c : cases) {
    std::string s = c.in;
    str_trim(s, "\n\r\t ");
    EXPECT_EQ(s, c.out);
  }
}
