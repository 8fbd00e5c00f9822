// Loading and saving the bookmark file. The file holds passwords and may be
// kept by hand, so a save never leaves it half-written or readable by others.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bookmarks/bookmark_store.h"
#include "config/messages.h"
#include "config/settings.h"
#include "ui/dialog.h"
#include "util/open_retry.h"
#include "util/text.h"

std::optional<BookmarkStore> bookmarks;

int BookmarkStore::bookmark_count() const {
  int count = 0;
  for (const BookmarkFolder& folder : folders) count += static_cast<int>(folder.members.size());
  return count;
}

void read_bookmark_file(std::FILE* file, BookmarkStore& store, std::vector<std::string>& bad) {
  char* buffer = nullptr;
  std::size_t capacity = 0;
  ssize_t length;
  // Whole lines, however long: a long line is never taken for several.
  while ((length = ::getline(&buffer, &capacity, file)) >= 0) {
    std::string line(buffer, static_cast<std::size_t>(length));
    trim_right(line, "\r\n");
    std::string name;
    switch (classify_bookmark_line(line, name)) {
      case LINE_IGNORED: break;
      case LINE_FOLDER: store.folders.push_back(BookmarkFolder{name, {}}); break;
      case LINE_BOOKMARK: {
        if (store.folders.empty()) break;
        Bookmark b;
        if (parse_bookmark_line(line, b) == 0)
          store.folders.back().members.push_back(std::move(b));
        else
          bad.push_back(line);
        break;
      }
    }
  }
  std::free(buffer);
}

namespace {
// A host written by hand behind spaces (";x", "[x", "[a:b]") would start a
// line that reads as a comment or a folder; behind a space, which reading
// skips, the bookmark survives the save.
std::string saved_line(const Bookmark& b) {
  const std::string line = bookmark_line(b);
  std::string unused;
  return classify_bookmark_line(line, unused) == LINE_BOOKMARK ? line : " " + line;
}
}  // namespace

std::string bookmark_file_text(const BookmarkStore& store, const char* header) {
  std::string text = header;
  for (const BookmarkFolder& folder : store.folders) {
    text += "\n[" + folder.name + "]\n";
    for (const Bookmark& b : folder.members) text += saved_line(b) + "\n";
  }
  return text;
}

namespace {
// Where the file really is: a bookmark file kept as a symbolic link stays one.
std::string resolved_path(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

int write_all(int fd, const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}
}  // namespace

int replace_file(const std::string& path, const std::string& text) {
  const std::string target = resolved_path(path);
  std::string temp = target + ".XXXXXX";
  int fd = ::mkstemp(temp.data());  // mode 0600, whatever mode the old file had
  if (fd < 0) return 1;
  int failed = write_all(fd, text);
  if (!failed) failed = ::fsync(fd) != 0;
  if (::close(fd) != 0) failed = 1;
  if (!failed) failed = ::rename(temp.c_str(), target.c_str()) != 0;
  if (failed) ::unlink(temp.c_str());
  return failed;
}

int load_bookmarks() {
  if (bookmarks) {
    if (bookmarks->bookmark_count() > 0)
      fatal_error("attempt to read bookmarks without previous freeing of marks");
    fatal_error("attempt to read bookmarks without previous freeing of folders");
  }
  bookmarks.emplace();
  const char* file = settings.bookmarks_file.c_str();
  struct stat info;
  if (::stat(file, &info) != 0 && errno == ENOENT) {
    message_box(MB_INFO, "%s", msg(M_NO_BOOKMARKS));
  } else {
    std::FILE* stream = open_retry(file, "r");
    if (!stream) {
      message_box(MB_ERROR, msg(M_CANTOPENBOOKMARKS2), file);
      discard_bookmarks();
      return 1;
    }
    std::vector<std::string> bad;
    read_bookmark_file(stream, *bookmarks, bad);
    std::fclose(stream);
    // One box for the lot: a file of many bad lines must not mean as many boxes.
    if (bad.size() == 1) message_box(MB_INFO, msg(M_BAD_BOOKMARK_ENTRY), bad[0].c_str());
    if (bad.size() > 1)
      message_box(MB_INFO, msg(M_BAD_BOOKMARK_ENTRIES), static_cast<int>(bad.size()), bad[0].c_str());
    if (bookmarks->bookmark_count() == 0) message_box(MB_INFO, "%s", msg(M_EMPTY_BOOKMARKSLIST));
  }
  if (bookmarks->folders.empty()) bookmarks->folders.push_back({msg(M_DEFAULT_BMK_FOLDER), {}});
  return 0;
}

int save_bookmarks() {
  if (!bookmarks || bookmarks->folders.empty())
    fatal_error("attempt to save empty bookmark list; %d, %d\n",
                bookmarks ? bookmarks->bookmark_count() : 0,
                bookmarks ? static_cast<int>(bookmarks->folders.size()) : 0);
  const std::string text = bookmark_file_text(*bookmarks, msg(M_BOOKMARK_FORMAT));
  discard_bookmarks();
  if (replace_file(settings.bookmarks_file, text) == 0) return 0;
  message_box(MB_ERROR, msg(M_CANTOPENBOOKMARKS3), settings.bookmarks_file.c_str());
  return 1;
}

void discard_bookmarks() { bookmarks.reset(); }
