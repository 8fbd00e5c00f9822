// "--help" and "--version" print and end at once: a user asking what the
// program is must not get a settings directory or a full screen for it.
#include "core/command_line_info.h"

#include <cstdio>
#include <cstdlib>

#include "config/language.h"
#include "config/message_table.h"
#include "config/messages.h"
#include "core/app.h"

const char* const BUILT_IN_USAGE =
    "Usage:\n"
    "  tarn                              open the bookmarks\n"
    "  tarn [ftp://]host[:port][/dir]    anonymous login\n"
    "  tarn [ftp://]host[:port][/dir] user\n"
    "                                    login as user (the password is asked)\n"
    "  tarn -f [ftp://]host[:port]/file  fetch one file, then stay\n"
    "  tarn -F [ftp://]host[:port]/file  fetch one file, then exit\n"
    "  tarn -test                        start and stop the screen only\n"
    "  tarn -h, --help                   show this text\n"
    "  tarn -V, --version                show the version\n"
    "A host with an entry in ~/.netrc logs in with its login and password.\n"
    "ftps:// in place of ftp:// speaks TLS from the first byte (port 990).\n";

const char* const BUILT_IN_LICENCE = "Released under the MIT licence.\n";

namespace {
// A text of the user's language file when one can be read whole enough to
// hold it; the built-in English text otherwise. Nothing is created.
std::string language_text(MessageId id, const char* built_in) {
  std::string user = home_user_dir();
  std::string system = choose_system_dir(user);
  // Without a home the system directory stands in for both places, so the
  // working directory is never searched by accident.
  if (user.empty()) user = system;
  if (user.empty()) return built_in;
  const std::string file = find_language_file(system.c_str(), user.c_str(), nullptr);
  LanguageError error;
  if (file.empty() || read_language_file(file, error) < 0 || !message_defined(id)) return built_in;
  return msg(id);
}
}  // namespace

std::string info_option_text(const std::string& option) {
  if (option == "-h" || option == "--help") return language_text(M_TARN_USAGE, BUILT_IN_USAGE);
  if (option == "-V" || option == "--version")
    return std::string("tarn ") + TARN_VERSION_NUMBER + "\n" + language_text(M_TARN_LICENCE, BUILT_IN_LICENCE);
  return "";
}

void answer_info_option(int argc, char** argv) {
  if (argc < 2) return;
  const std::string text = info_option_text(argv[1]);
  if (text.empty()) return;
  std::fputs(text.c_str(), stdout);
  std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}
