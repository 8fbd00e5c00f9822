/*
 * Table tests for the two server-free helpers: how dir_target classifies and normalises a
 * directory target, and how dirname_from_reply pulls the path out of a PWD reply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftp/session.h"
#include "transfer/dircache.h"

TEST(DirTarget, EveryTargetForm) {
  struct Case {
    const char* target;
    bool entered;
    const char* current;
    int action;
    const char* path;
  };
  // "(none)" is the current path before any directory has been entered; with entered false it must
  // never be joined to a relative target.
  const std::vector<Case> cases = {
      {"", false, "(none)", DT_PWD, ""},
      {"", true, "/pub", DT_PWD, ""},
      {"~", true, "/pub", DT_CWD_PWD, ""},
      {"~ftp/incoming", false, "(none)", DT_CWD_PWD, ""},
      {"/pub/linux", false, "(none)", DT_PATH, "/pub/linux"},
      {"/pub/./a/../b/", true, "/x", DT_PATH, "/pub/b"},
      {"/", true, "/pub", DT_PATH, "/"},
      {"/..", true, "/pub", DT_PATH, "/"},
      // Before the first directory the server resolves relative targets,
      // also one-character ones: the placeholder is no path.
      {"pub", false, "(none)", DT_CWD_PWD, ""},
      {".", false, "(none)", DT_CWD_PWD, ""},
      {"a", false, "(none)", DT_CWD_PWD, ""},
      {"linux", true, "/pub", DT_PATH, "/pub/linux"},
      {"a/./b", true, "/", DT_PATH, "/a/b"},
      {"..", true, "/pub/linux", DT_PATH, "/pub"},
      {"..", true, "/pub", DT_PATH, "/"},
      {"..", true, "/", DT_PATH, "/"},
      {"../../..", true, "/a/b", DT_PATH, "/"},
      {".", true, "/pub", DT_PATH, "/pub"},
      // Drive forms are absolute, entered or not.
      {"C:\\DOS\\..\\x", false, "(none)", DT_PATH, "c:/x"},
      {"D:/", true, "c:/x", DT_PATH, "d:/"},
      {"..", true, "c:/x", DT_PATH, "c:/"},
      {"sub", true, "c:/", DT_PATH, "c:/sub"},
      // Only a colon in second place makes a drive form.
      {"a:b", true, "/pub", DT_PATH, "a:b"},
      {"ab:c", true, "/pub", DT_PATH, "/pub/ab:c"},
  };
  for (const Case& c : cases) {
    const DirTarget t = dir_target(c.target, c.entered, c.current);
    EXPECT_EQ(t.action, c.action) << c.target << " from " << c.current;
    EXPECT_EQ(t.path, c.path) << c.target << " from " << c.current;
  }
}

TEST(DirTarget, PwdReplies) {
  struct Case {
    const char* reply;
    FtpResult result;
    const char* dir;
  };
  const std::vector<Case> cases = {
      {"257 \"/home/ftp\" is current directory.", FTP_OK, "/home/ftp"},
      {"257 '/home/ftp' is current directory.", FTP_OK, "/home/ftp"},
      {"257 \"/\"", FTP_OK, "/"},
      {"257 \"\" empty", FTP_OK, ""},
      // The double quote wins over an earlier single quote.
      {"257 'x' \"/real\"", FTP_OK, "/real"},
      {"257 \"/it's\" here", FTP_OK, "/it's"},
      {"257 \"C:\\DOS\\BIN\" is current", FTP_OK, "C:/DOS/BIN"},
      {"257 /home/ftp is current directory.", FTP_FAILED, ""},
      {"257 \"/home/ftp is current directory.", FTP_FAILED, ""},
      {"257 '/home", FTP_FAILED, ""},
      {"", FTP_FAILED, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(dirname_from_reply(c.reply, out), c.result) << c.reply;
    if (c.result == FTP_OK) {
      EXPECT_EQ(out, c.dir) << c.reply;
    }
  }
}
