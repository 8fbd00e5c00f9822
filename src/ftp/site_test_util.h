// For tests that talk to a server through the one site: quiet settings
// while the test runs, and the site's connection forgotten after it.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include "config/settings.h"
#include "core/display.h"
#include "ftp/site.h"

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_settings_ = settings;
    settings.auto_switch_to_control = 0;
    settings.debug = 0;
    display_mode = DM_REMOTE;
  }
  void TearDown() override {
    if (site.control_socket >= 0) close(site.control_socket);
    site.control_socket = -1;
    site.connected = 0;
    site.set_up = 0;
    settings = saved_settings_;
  }
  Settings saved_settings_;
};
