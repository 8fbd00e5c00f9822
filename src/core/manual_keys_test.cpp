// The manual page lists the built-in key of every command; a command added
// to the table or given another key must show up there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "core/commands.h"
#include "term/keys.h"

namespace {

std::string unescape(std::string text) {
  for (const char* font : {"\\fB", "\\fP", "\\fI", "\\fR"})
    for (size_t at; (at = text.find(font)) != std::string::npos;) text.erase(at, 3);
  for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// Command name -> the key codes its row names, from the table between the
// key-table markers of the manual page.
std::map<std::string, std::set<KeyCode>> manual_key_table(std::string& problems) {
  std::ifstream page(std::string(TARN_SOURCE_DIR) + "/doc/tarn.1");
  std::map<std::string, std::set<KeyCode>> rows;
  std::string line;
  bool inside = false;
  while (std::getline(page, line)) {
    if (line.find("key-table-begin") != std::string::npos) inside = true;
    if (line.find("key-table-end") != std::string::npos) inside = false;
    if (!inside || line.rfind(".\\\"", 0) == 0) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      problems += "row without a tab: " + line + "\n";
      continue;
    }
    std::set<KeyCode>& keys = rows[unescape(line.substr(0, tab))];
    std::istringstream names(unescape(line.substr(tab + 1)));
    for (std::string name; std::getline(names >> std::ws, name, ',');) {
      const KeyCode code = key_from_name(name.c_str());
      if (code < 0) problems += "unknown key name: " + name + "\n";
      keys.insert(code);
    }
  }
  return rows;
}

TEST(ManualPage, ListsTheBuiltInKeysOfEveryCommand) {
  std::string problems;
  std::map<std::string, std::set<KeyCode>> rows = manual_key_table(problems);
  ASSERT_FALSE(rows.empty()) << "no key table in doc/tarn.1";
  for (const CommandDef& command : command_table) {
    std::set<KeyCode> keys(command.keys, std::find(command.keys, command.keys + COMMAND_MAX_DEFAULT_KEYS, 0));
    auto row = rows.find(command.name);
    if (row == rows.end()) {
      if (!keys.empty()) problems += std::string("missing: ") + command.name + "\n";
      continue;
    }
    if (row->second != keys) problems += std::string("other keys: ") + command.name + "\n";
    rows.erase(row);
  }
  for (const auto& [name, keys] : rows) problems += "not a command: " + name + "\n";
  EXPECT_EQ("", problems);
}

}  // namespace
