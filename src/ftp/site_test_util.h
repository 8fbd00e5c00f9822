// For tests that talk to a server through the one site: quiet settings
// while the test runs, and the site's connection forgotten after it.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "config/settings.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_settings_ = settings;
    settings.auto_switch_to_control = 0;
    settings.debug = 0;
    // The keys the tests script are read as the screen reads them.
    site.observer = &keyboard_observer_;
  }
  void TearDown() override {
    if (site.control_socket >= 0) close(site.control_socket);
    site.control_socket = -1;
    site.connected = 0;
    site.set_up = 0;
    // What a session learned of its server goes with the test.
    site.passive_proven = 0;
    site.pipelining_refused = false;
    site.enter_alone = false;
    site.observer = &silent_observer;
    settings = saved_settings_;
  }
  Settings saved_settings_;
  KeyboardObserver keyboard_observer_;
};

// The site's control connection is one end of a socket pair; the test plays
// the server on the other end.
class PairedSiteTest : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
    fcntl(pair_[1], F_SETFL, O_NONBLOCK);
    site.set_up = 1;
    site.connected = 1;
    site.control_socket = pair_[0];
  }
  void TearDown() override {
    join_answerer();
    close(pair_[1]);
    SiteTest::TearDown();
  }
  // Answers the next command line the program sends with reply, as a server
  // does: after the command. (A reply written before it would be taken for
  // one that came unasked and be dropped.)
  void answer_next(std::string reply) {
    join_answerer();
    answerer_ = std::thread([this, reply] {
      // Answers the next command: what an earlier one sent is not it.
      const std::size_t from = answered_.size();
      for (int idle = 0; answered_.find('\n', from) == std::string::npos && idle < 5000;) {
        char buffer[4096];
        const ssize_t n = read(pair_[1], buffer, sizeof buffer);
        if (n > 0) answered_.append(buffer, static_cast<size_t>(n));
        else idle++, usleep(1000);
      }
      if (write(pair_[1], reply.data(), reply.size()) < 0) answered_ += "(not answered)";
    });
  }
  // Everything the program has sent so far.
  std::string received() {
    join_answerer();
    std::string all = std::move(answered_);
    answered_.clear();
    char buffer[65536];
    ssize_t n;
    while ((n = read(pair_[1], buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<size_t>(n));
    return all;
  }
  int pair_[2] = {-1, -1};

 private:
  void join_answerer() {
    if (answerer_.joinable()) answerer_.join();
  }
  std::thread answerer_;
  std::string answered_;
};
