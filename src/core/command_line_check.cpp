#include "core/command_line_check.h"

#include <cstdio>
#include <cstdlib>

#include "bookmarks/ftp_address.h"
#include "config/messages.h"

namespace {

std::string said(MessageId id, const std::string& argument) {
  char text[512];
  std::snprintf(text, sizeof text, msg(id), argument.c_str());
  return text;
}

// What is wrong with an address to log in to, or with one that names a
// file to fetch; empty when nothing is.
std::string address_error(const std::string& address, bool names_file) {
  std::string text = address, host, path;
  int port = 0;
  if (parse_ftp_address(text, host, path, port) != 0) return said(M_ARG_BAD_PORT, address);
  if (host.empty()) return said(M_ARG_NO_HOST, address);
  if (names_file && (path.empty() || path.back() == '/')) return said(M_ARG_NO_FILE, address);
  return "";
}

// "-f" or "-F", and any word after them ("-Fetch"), as always.
bool is_fetch_option(const std::string& arg) {
  return arg.size() >= 2 && arg[0] == '-' && (arg[1] == 'f' || arg[1] == 'F');
}

}  // namespace

std::string command_line_error(const std::vector<std::string>& args) {
  if (args.size() > 2) return said(M_ARG_TOO_MANY, args[2]);
  if (args.empty()) return "";
  const std::string& first = args[0];
  if (first == "-test") return args.size() == 1 ? "" : said(M_ARG_TEST_ALONE, args[1]);
  if (is_fetch_option(first))
    return args.size() < 2 ? said(M_ARG_NEEDS_ADDRESS, first) : address_error(args[1], true);
  if (!first.empty() && first[0] == '-') return said(M_ARG_UNKNOWN_OPTION, first);
  return address_error(first, false);
}

void exit_on_bad_command_line(const std::vector<std::string>& args) {
  const std::string error = command_line_error(args);
  if (error.empty()) return;
  std::fprintf(stderr, "%s\n%s", error.c_str(), msg(M_TARN_USAGE));
  std::exit(1);
}
