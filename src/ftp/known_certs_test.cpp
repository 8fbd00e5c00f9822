/*
 * Tests the certificate store: lookups on text holding a comment and a broken line, replacement
 * that keeps other lines in order, and a round trip through a file in a fresh temporary directory.
 */
#include "ftp/known_certs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

TEST(KnownCerts, FindsByHostAndPort) {
  const std::string stored =
      "# comment\nftp.example.org 21 AA:BB\nFTP.Example.org 990 CC:DD\nbroken-line\n";
  struct Case {
    const char* host;
    int port;
    const char* expected;
  } cases[] = {
      {"ftp.example.org", 21, "AA:BB"},
      {"ftp.example.ORG", 990, "CC:DD"},  // names ignore case
      {"ftp.example.org", 2121, ""},      // another port is another server
      {"example.org", 21, ""},
      {"broken-line", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(known_cert_find(stored, c.host, c.port), c.expected) << c.host << ":" << c.port;
}

TEST(KnownCerts, PutReplacesOnlyTheSameHostAndPort) {
  std::string stored = "a.org 21 OLD\nb.org 21 KEEP\na.org 990 OTHER\n";
  stored = known_cert_put(stored, "A.org", 21, "NEW");
  EXPECT_EQ(stored, "b.org 21 KEEP\na.org 990 OTHER\nA.org 21 NEW\n");
  EXPECT_EQ(known_cert_find(stored, "a.org", 21), "NEW");
  EXPECT_EQ(known_cert_put("", "h", 21, "F"), "h 21 F\n");
}

TEST(KnownCerts, FileIsPrivateAndReplacedWhole) {
  char dir[] = "/tmp/known_certs_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/known_certs";
  EXPECT_EQ(read_known_certs(path), "");
  ASSERT_TRUE(write_known_certs(path, "a.org 21 LONG-FINGERPRINT\n"));
  // The second text is shorter, so the read-back checks that nothing of the first write's tail
  // survives.
  ASSERT_TRUE(write_known_certs(path, "a.org 21 F\n"));
  EXPECT_EQ(read_known_certs(path), "a.org 21 F\n");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mode must be exactly owner read and write, whatever the umask.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The parent directory does not exist, so creating the temporary file fails and false comes
  // back.
  EXPECT_FALSE(write_known_certs(std::string(dir) + "/missing/known_certs", "x\n"));
  unlink(path.c_str());
  rmdir(dir);
}
