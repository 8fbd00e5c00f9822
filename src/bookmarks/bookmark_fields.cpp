// The notations of one bookmark line:
//   ftp.example.org:/pub/linux : */*/ : Linux mirror
//   ftp.example.org:2121/incoming : alice/secret/F : upload area
//   [2001:db8::1]:2121/pub : */*/ : IPv6 site
// site (host, port, path), login (user/password/flags), description.
#include <strings.h>

#include <algorithm>
#include <string_view>

#include "bookmarks/bookmark_store.h"
#include "bookmarks/ftp_address.h"
#include "config/settings.h"
#include "util/text.h"

namespace {
constexpr int PORT_MAX = 65535;
constexpr std::string_view SITE_END = " : ";
constexpr std::string_view LOGIN_END = " :";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of text; -1 when it is above PORT_MAX.
int leading_number(std::string_view text) {
  int number = 0;
  for (std::size_t i = 0; i < text.size() && is_digit(text[i]); ++i) {
    number = number * 10 + (text[i] - '0');
    if (number > PORT_MAX) return -1;
  }
  return number;
}

std::string_view skip_spaces(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string without_trailing_spaces(std::string_view text) {
  std::string out(text);
  trim_right(out, " ");
  return out;
}

// "[2001:db8::1]:/pub : ...": a bookmark whose host is an IPv6 address,
// not a folder line.
bool is_ipv6_site(std::string_view line) {
  const std::size_t close = line.find(']');
  return close != std::string_view::npos && is_ipv6_address(line.substr(1, close - 1)) &&
         line.find(SITE_END, close) != std::string_view::npos;
}

std::string star_if_empty(const std::string& text) { return text.empty() ? "*" : text; }
std::string empty_if_star(std::string_view text) { return text == "*" ? "" : std::string(text); }
}  // namespace

std::string format_site(const std::string& host, const std::string& path, int port) {
  // An IPv6 address goes in brackets, so that its colons are not the site's.
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  // "host:path" only where it reads back as it was: after "host:" a digit
  // would read as a port, a relative path would get a "/" in front, and a
  // host ending in a blank could make the " : " that ends the site.
  // Otherwise the port is written out.
  const std::string short_form = shown + ":" + path;
  if (port == settings.default_port && (short_form + " ").find(SITE_END) == std::string::npos) {
    std::string read_host, read_path;
    int read_port = 0;
    if (parse_site(short_form, read_host, read_path, read_port) == 0 && read_host == host &&
        read_path == path && read_port == port)
      return short_form;
  }
  std::string site = shown + ":" + std::to_string(port);
  if (path.empty() || path[0] != '/') site += ":";
  return site + path;
}

int parse_site(const std::string& text, std::string& host, std::string& path, int& port) {
  port = settings.default_port;
  std::string_view after;  // the text after the host
  const std::size_t close = text.find(']');
  if (!text.empty() && text[0] == '[' && close != std::string::npos) {
    host = text.substr(1, close - 1);
    after = std::string_view(text).substr(close + 1);
  } else {
    // Before the first colon; without one, before the first slash.
    const std::size_t colon = text.find(':');
    host = text.substr(0, colon != std::string::npos ? colon : text.find('/'));
    after = std::string_view(text).substr(host.size());
  }
  if (after.empty() || after[0] != ':') {
    const std::size_t slash = after.find('/');
    if (slash == std::string_view::npos) return 1;
    path = after.substr(slash);
    return 0;
  }
  std::string_view rest = after.substr(1);
  if (rest.empty() || !is_digit(rest[0])) {
    const bool keep = !rest.empty() && (rest[0] == '/' || rest[0] == '~');
    const bool drive = rest.size() > 1 && rest[1] == ':';
    path = (keep || drive ? "" : "/") + std::string(rest);
    return 0;
  }
  const std::size_t second = rest.find(':');
  const std::size_t slash = rest.find('/');
  if (second == std::string_view::npos && slash == std::string_view::npos) return 1;
  // The whole port, not its first digits: "0" or "21x" never becomes 21.
  const std::string_view digits = rest.substr(0, std::min(second, slash));
  const int number = leading_number(digits);
  if (number <= 0 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return SITE_BAD_PORT;
  port = number;
  path = second != std::string_view::npos ? rest.substr(second + 1) : rest.substr(slash);
  return 0;
}

std::string format_login(const std::string& user, const std::string& password, int flags) {
  return star_if_empty(user) + "/" + star_if_empty(password) + "/" +
         ((flags & BOOKMARK_FLAG_F) ? "F" : "");
}

int parse_login(const std::string& text, std::string& user, std::string& password, int& flags) {
  const std::size_t first = text.find('/');
  const std::size_t last = text.rfind('/');
  if (first == std::string::npos || first == last) return 1;
  std::string_view all(text);
  user = empty_if_star(all.substr(0, first));
  password = empty_if_star(all.substr(first + 1, last - first - 1));
  flags = all.substr(last + 1).find('F') != std::string_view::npos ? BOOKMARK_FLAG_F : 0;
  return 0;
}

std::string bookmark_line(const Bookmark& b) {
  return format_site(b.host, b.path, b.port) + std::string(SITE_END) +
         format_login(b.user, b.password, b.flags) + std::string(SITE_END) + b.description;
}

BookmarkLineKind classify_bookmark_line(const std::string& line, std::string& folder_name) {
  if (line.size() <= 1 || line[0] == ';') return LINE_IGNORED;
  if (line[0] != '[' || is_ipv6_site(line)) return LINE_BOOKMARK;
  const std::size_t close = line.rfind(']');
  folder_name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  return LINE_FOLDER;
}

int parse_bookmark_line(const std::string& line, Bookmark& b) {
  std::string_view rest = skip_spaces(line);
  const std::size_t site_end = rest.find(SITE_END);
  if (site_end == std::string_view::npos) return 1;
  const std::string site = without_trailing_spaces(rest.substr(0, site_end));
  rest = skip_spaces(rest.substr(site_end + SITE_END.size()));
  const std::size_t login_end = rest.find(LOGIN_END);
  if (login_end == std::string_view::npos) return 1;
  const std::string login = without_trailing_spaces(rest.substr(0, login_end));
  rest = skip_spaces(rest.substr(login_end + LOGIN_END.size()));

  Bookmark read;
  if (parse_site(site, read.host, read.path, read.port) != 0 ||
      parse_login(login, read.user, read.password, read.flags) != 0)
    return 1;
  read.description = rest.substr(0, DESCRIPTION_MAX);
  // A cut just after a carriage return would end the saved line in one,
  // which reading takes for part of the line end.
  trim_right(read.description, "\r");
  b = std::move(read);
  return 0;
}

int bookmark_round_trips(const Bookmark& b) {
  const std::string line = bookmark_line(b);
  std::string unused;
  Bookmark back;
  return classify_bookmark_line(line, unused) == LINE_BOOKMARK &&
         parse_bookmark_line(line, back) == 0 && back.host == b.host && back.port == b.port &&
         back.path == b.path && back.user == b.user && back.password == b.password;
}

const Bookmark* find_same_site(const BookmarkStore& store, const Bookmark& b) {
  for (const BookmarkFolder& folder : store.folders)
    for (const Bookmark& other : folder.members)
      if (strcasecmp(other.host.c_str(), b.host.c_str()) == 0 && other.port == b.port &&
          other.user == b.user && other.path == b.path)
        return &other;
  return nullptr;
}
