#include "core/keymap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "config/ini.h"
#include "core/commands.h"

namespace {

// An image of a settings file holding the given "keys" section lines.
IniText keys_image(const std::string& lines) {
  char path[] = "/tmp/tarn_keymap_XXXXXX";
  int fd = mkstemp(path);
  std::string text = "[keys]\n" + lines + "\n";
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  IniText ini;
  EXPECT_EQ(ini_load(path, ini), INI_LOADED);
  unlink(path);
  return ini;
}

int binding_count() {
  int n = 0;
  for (CommandCode code : key_map) n += code != CMD_NOTHING;
  return n;
}

}  // namespace

TEST(KeyMap, BuiltInBindings) {
  set_default_key_bindings();
  EXPECT_EQ(binding_count(), 103);
  EXPECT_EQ(key_map[324], CMD_EXIT);             // f10
  EXPECT_EQ(key_map[27], CMD_NAV_ESCAPE);        // esc
  EXPECT_EQ(key_map[10], CMD_SCREEN_REDRAW);     // ctrl-enter
  EXPECT_EQ(key_map[330], CMD_DESELECT_ALLDIRS); // alt-numminus
  // Keys of commands that do nothing here are bound to nothing.
  for (KeyCode unbound : {316, 90}) EXPECT_EQ(key_map[unbound], CMD_NOTHING) << unbound;  // f2 Z
  EXPECT_EQ(key_map[21], CMD_UPLOAD_ALL_DIRS);   // ctrl-u
  EXPECT_EQ(key_map[87], CMD_TRANSFER_QUEUE);    // W
  EXPECT_EQ(bound_command(-5), CMD_NOTHING);
  EXPECT_EQ(bound_command(KEY_MAP_SIZE), CMD_NOTHING);
}

TEST(KeyMap, KeysSectionRebinds) {
  struct Case {
    const char* lines;
    int errors;
    std::vector<std::pair<KeyCode, CommandCode>> expect;
  };
  const std::vector<Case> cases = {
      {"exit = f10, alt-x", 0, {{324, CMD_EXIT}, {301, CMD_EXIT}}},
      {"nothing = insert", 0, {{338, CMD_NOTHING}, {77, CMD_SELECT}}},
      {"exit =", 1, {{324, CMD_EXIT}}},
      {"exit = f10,", 1, {{324, CMD_EXIT}}},
      {"exit = foo", 1, {{324, CMD_EXIT}}},
      {"exit = foo, bar, alt-x", 2, {{301, CMD_EXIT}}},
      // Only the first line of a command counts.
      {"exit = alt-x\nexit = alt-y", 0, {{301, CMD_EXIT}, {277, CMD_NOTHING}}},
      // One key named for two commands: the later command in the table wins,
      // whatever the order of the lines.
      {"download = f12\nview-ext = f12", 0, {{390, CMD_VIEW_EXT}}},
      {"view-ext = f12\ndownload = f12", 0, {{390, CMD_VIEW_EXT}}},
      {"EXIT = ALT-X", 0, {{301, CMD_EXIT}}},
      {"nav-up = f12", 0, {{390, CMD_NOTHING}}},  // internal commands have no name
      {"logoff = esc", 0, {{27, CMD_LOGOFF}}},
  };
  for (const Case& c : cases) {
    IniText ini = keys_image(c.lines);
    set_default_key_bindings();
    std::FILE* report = std::tmpfile();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(apply_key_bindings(ini, report), c.errors) << c.lines;
    long reported = std::ftell(report);
    EXPECT_EQ(reported > 0, c.errors > 0) << c.lines;
    std::fclose(report);
    for (auto [key, code] : c.expect) EXPECT_EQ(key_map[key], code) << c.lines << " key " << key;
  }
  set_default_key_bindings();
}

TEST(KeyMap, AtMostSixtyFourKeysPerCommand) {
  std::string line = "exit = ";
  for (int i = 0; i < KEYS_PER_COMMAND_MAX; i++) line += "a,";
  line += "alt-x";
  IniText ini = keys_image(line);
  set_default_key_bindings();
  EXPECT_EQ(apply_key_bindings(ini, stderr), 0);
  EXPECT_EQ(key_map[301], CMD_NOTHING);
  set_default_key_bindings();
}

TEST(KeyMap, KeyNameOfACommandFollowsTheBindings) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "ctrl-d"},                                            // the lower of ctrl-d, alt-f5
      {"download-all-dirs = f12\nlogoff = ctrl-d", "alt-f5"},    // ctrl-d taken: the next one
      {"logoff = ctrl-d\nexit = alt-f5", "download-all-dirs"},  // no key left: the name
  };
  for (const auto& [lines, name] : cases) {
    IniText ini = keys_image(lines);
    set_default_key_bindings();
    EXPECT_EQ(apply_key_bindings(ini, stderr), 0) << lines;
    EXPECT_EQ(key_name_of(CMD_DOWNLOAD_ALL_DIRS), name) << lines;
  }
  set_default_key_bindings();
}
