// Joining, normalising and creating paths.
#include "util/paths.h"

#include <cctype>
#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#include "util/text.h"

void path_join(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

namespace {

// Resolves "." and ".." in a path without drive prefix.
void resolve_dots(std::string& rest) {
  if (!rest.empty() && rest.back() != '/') rest += '/';  // so a final ".." is seen
  for (std::size_t at; (at = rest.find("/./")) != std::string::npos;) rest.erase(at, 2);
  for (std::size_t at; (at = rest.find("/../")) != std::string::npos;) {
    const std::size_t parent = at == 0 ? std::string::npos : rest.rfind('/', at - 1);
    if (parent != std::string::npos) {
      rest.erase(parent, at + 3 - parent);
    } else if (at == 0) {
      rest.erase(0, 3);  // ".." above the root stays at the root
    } else {
      rest.erase(0, at + 4);  // relative path: its first component goes
    }
  }
  while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
}

}  // namespace

void normalize_path(std::string& path) {
  replace_char(path, '\\', '/');
  if (path.size() > 1 && path[1] == ':') {
    std::string rest = path.substr(2);
    resolve_dots(rest);
    path.resize(2);
    path[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    path += rest;
  } else {
    resolve_dots(path);
    // Dots may have brought a drive prefix to the front ("x/../C:/a"): it
    // gets the drive rules too, so the result stays as it is when normalized again.
    if (path.size() > 1 && path[1] == ':') normalize_path(path);
  }
}

namespace {

// 0 when prefix is a directory now, 1 when it is something else or cannot be made.
int ensure_dir(const std::string& prefix) {
  struct stat info;
  if (stat(prefix.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : 1;
  if (mkdir(prefix.c_str(), 0777) == 0) return 0;
  // Someone else may have made it in between.
  return errno == EEXIST && stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : 1;
}

}  // namespace

int make_dirs(std::string path) {
  replace_char(path, '\\', '/');
  const std::size_t start = !path.empty() && path[0] == '/' ? 1 : 0;
  if (path.size() <= start) return 0;  // nothing to make
  for (std::size_t slash = path.find('/', start); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (ensure_dir(path.substr(0, slash)) != 0) return 1;
  }
  return ensure_dir(path);
}

LocalNameFault local_name_fault(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return LocalNameFault::NO_NAME;
  if (name.find('/') != std::string_view::npos) return LocalNameFault::SLASH;
  // A control character would reach the terminal of whoever lists the
  // directory later (an ESC or a C1 CSI starts a terminal command); a
  // bidirectional control shows "exe.txt" for "txt.exe".
  static constexpr LocalNameFault by_text[] = {LocalNameFault::NONE, LocalNameFault::CONTROL,
                                               LocalNameFault::BIDI, LocalNameFault::NOT_UTF8};
  return by_text[static_cast<int>(text_fault(name))];
}

int is_safe_local_name(std::string_view name) { return local_name_fault(name) == LocalNameFault::NONE; }

int is_plain_remote_name(std::string_view name) {
  return is_safe_local_name(name) && name.find('\\') == std::string_view::npos;
}
