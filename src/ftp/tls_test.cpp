/*
 * Checks the use-TLS setting words: case is ignored and only whole words match, so "autox", "" and
 * unknown words are off.
 */
#include "ftp/tls.h"

#include <gtest/gtest.h>

TEST(TlsSetting, Values) {
  struct Case {
    const char* text;
    int mode;
  } cases[] = {
      {"auto", TLS_AUTO}, {"AUTO", TLS_AUTO}, {"yes", TLS_REQUIRED}, {"On", TLS_REQUIRED},
      {"1", TLS_REQUIRED}, {"no", TLS_OFF},   {"", TLS_OFF},         {"maybe", TLS_OFF},
      {"autox", TLS_OFF},
  };
  for (const Case& c : cases) EXPECT_EQ(tls_mode_from_setting(c.text), c.mode) << c.text;
}
