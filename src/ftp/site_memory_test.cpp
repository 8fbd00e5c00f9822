#include "ftp/site_memory.h"

#include <gtest/gtest.h>

#include "ftp/session.h"

namespace {

Session at(const char* user, const char* host, int port) {
  Session s;
  s.user = user;
  s.host = host;
  s.port = port;
  return s;
}

}  // namespace

// What one session of a site learned, every later session of that site
// starts from; a site of another user, host or port does not.
TEST(SiteMemoryTest, SessionsOfOneSiteShareWhatTheyLearn) {
  forget_sites();
  Session learner = at("anonymous", "ftp.example.org", 21);
  learner.pipelining_refused = true;
  remember_site(learner);
  Session later = at("anonymous", "ftp.example.org", 21);
  later.mlsd_refused = true;  // what a session knows itself stays
  recall_site(later);
  EXPECT_TRUE(later.pipelining_refused);
  EXPECT_TRUE(later.mlsd_refused);
  for (Session other : {at("other", "ftp.example.org", 21), at("anonymous", "ftp.example.net", 21),
                        at("anonymous", "ftp.example.org", 2121)}) {
    recall_site(other);
    EXPECT_FALSE(other.pipelining_refused) << site_key(other);
  }
  // A session that knows less never makes the site forget.
  remember_site(at("anonymous", "ftp.example.org", 21));
  EXPECT_TRUE(site_memory(learner).pipelining_refused);
  forget_sites();
}
