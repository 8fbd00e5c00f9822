#include "remote_ops/remote_edit.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

TEST(RemoteEdit, NearMeansTheSameSlash24Network) {
  struct Case {
    const char* remote;
    const char* local;
    bool near;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1", true},      {"192.168.1.10", "192.168.1.200", true},
      {"192.168.1.10", "192.168.2.10", false}, {"10.0.0.1", "11.0.0.1", false},
      {"10.1.0.1", "10.2.0.1", false},       {"0.0.0.0", "0.0.0.255", true},
  };
  for (const Case& c : cases) {
    in_addr remote{}, local{};
    inet_pton(AF_INET, c.remote, &remote);
    inet_pton(AF_INET, c.local, &local);
    // The addresses are streamed so that a failure names its pair.
    EXPECT_EQ(near_network(remote, local), c.near) << c.remote << " " << c.local;
  }
}
