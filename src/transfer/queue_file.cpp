// Saving and loading the transfer queue. A queue file that cannot be read
// back whole is refused whole: a half-read queue would silently drop or
// misdirect transfers.
#include "transfer/queue_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <string_view>
#include <utility>

#include "bookmarks/bookmark_store.h"

namespace {

constexpr std::string_view kHeader = "tarn-queue 1";
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;
constexpr int kMaxPort = 65535;

bool needs_escape(unsigned char c) { return c <= 0x20 || c == 0x7f || c == '%'; }

// " " and field, each byte that could split or end a line or start an
// escape written as %XX; a lone "%" for an empty field.
std::string text_field(const std::string& field) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = field.empty() ? " %" : " ";
  for (const char ch : field) {
    const auto c = static_cast<unsigned char>(ch);
    if (needs_escape(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string number_field(std::int64_t value) { return " " + std::to_string(value); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool decode_field(std::string_view field, std::string* out) {
  out->clear();
  if (field == "%") return true;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c != '%') {
      // Raw, such a byte was not written by queue_text (a CR of a CR LF end).
      if (needs_escape(c)) return false;
      *out += field[i];
      continue;
    }
    if (i + 2 >= field.size()) return false;
    const int high = hex_value(field[i + 1]);
    const int low = hex_value(field[i + 2]);
    if (high < 0 || low < 0) return false;
    *out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// The whole field as a decimal number within [low, high].
bool parse_number(std::string_view field, std::int64_t low, std::int64_t high, std::int64_t* out) {
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, *out);
  return error == std::errc() && stop == end && !field.empty() && *out >= low && *out <= high;
}

bool parse_int(std::string_view field, int low, int high, int* out) {
  std::int64_t value = 0;
  if (!parse_number(field, low, high, &value)) return false;
  *out = static_cast<int>(value);
  return true;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    fields.push_back(line.substr(start, space - start));
    if (space == std::string_view::npos) return fields;
    start = space + 1;
  }
}

bool parse_host(const std::vector<std::string_view>& f, SavedSite* host) {
  return f.size() == 4 && decode_field(f[1], &host->host) && !host->host.empty() &&
         parse_int(f[2], 1, kMaxPort, &host->port) && decode_field(f[3], &host->user);
}

bool parse_item(const std::vector<std::string_view>& f, int site_count, SavedItem* item) {
  using Limits = std::numeric_limits<std::int64_t>;
  int index = 0;
  if (f.size() != 9 || !parse_int(f[1], 0, site_count - 1, &index)) return false;
  item->site = index;
  return parse_int(f[2], 0, 1, &item->direction) &&
         parse_number(f[3], 0, Limits::max(), &item->size) &&
         parse_number(f[4], Limits::min(), Limits::max(), &item->time) &&
         decode_field(f[5], &item->remote_dir) && decode_field(f[6], &item->remote_name) &&
         !item->remote_name.empty() && decode_field(f[7], &item->local_dir) &&
         decode_field(f[8], &item->local_name) && !item->local_name.empty();
}

bool parse_line(std::string_view line, SavedQueue* queue) {
  const std::vector<std::string_view> fields = split_fields(line);
  if (fields[0] == "site") {
    SavedSite host;
    if (!parse_host(fields, &host)) return false;
    queue->sites.push_back(std::move(host));
    return true;
  }
  if (fields[0] == "item") {
    SavedItem item;
    if (!parse_item(fields, static_cast<int>(queue->sites.size()), &item)) return false;
    queue->items.push_back(std::move(item));
    return true;
  }
  return false;
}

// The whole file, or false with errno set.
bool read_whole(int fd, std::string* text) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return false;
  }
  if (info.st_size > kMaxFileSize) {
    errno = EFBIG;
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // Checked as read, not by the size first seen: the file may grow meanwhile.
    if (text->size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxFileSize)) {
      errno = EFBIG;
      return false;
    }
    text->append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string queue_text(const SavedQueue& queue) {
  std::string text(kHeader);
  text += '\n';
  for (const SavedSite& s : queue.sites)
    text += "site" + text_field(s.host) + number_field(s.port) + text_field(s.user) + "\n";
  for (const SavedItem& i : queue.items) {
    text += "item" + number_field(std::int64_t{i.site}) + number_field(i.direction) +
            number_field(i.size) + number_field(i.time) + text_field(i.remote_dir) +
            text_field(i.remote_name) + text_field(i.local_dir) + text_field(i.local_name) + "\n";
  }
  return text;
}

bool queue_from_text(const std::string& text, SavedQueue* queue, int* bad_line) {
  SavedQueue read;
  const std::string_view all(text);
  std::size_t start = 0;
  int line_number = 1;
  bool ok = true;
  for (;; ++line_number) {
    const std::size_t end = all.find('\n', start);
    // A last line without its LF may be one cut short, so it is refused too.
    if (end == std::string_view::npos) {
      ok = start == all.size() && line_number > 1;
      break;
    }
    const std::string_view line = all.substr(start, end - start);
    ok = line_number == 1 ? line == kHeader : parse_line(line, &read);
    if (!ok) break;
    start = end + 1;
  }
  if (!ok) {
    if (bad_line != nullptr) *bad_line = line_number;
    return false;
  }
  if (bad_line != nullptr) *bad_line = 0;
  *queue = std::move(read);
  return true;
}

QueueLoad load_queue(const std::string& path, SavedQueue* queue, int* bad_line) {
  *queue = SavedQueue();
  if (bad_line != nullptr) *bad_line = 0;
  int fd;
  do {
    // Non-blocking, so that a FIFO in its place cannot hang the start.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? QUEUE_NONE : QUEUE_UNREADABLE;
  std::string text;
  const bool read_ok = read_whole(fd, &text);
  const int saved_errno = errno;
  ::close(fd);
  errno = saved_errno;
  if (!read_ok) return QUEUE_UNREADABLE;
  return queue_from_text(text, queue, bad_line) ? QUEUE_LOADED : QUEUE_DAMAGED;
}

bool save_queue(const std::string& path, const SavedQueue& queue) {
  if (queue.items.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  const std::string text = queue_text(queue);
  // A file that would load as damaged would lose the whole queue next start.
  SavedQueue check;
  if (!queue_from_text(text, &check, nullptr)) {
    errno = EINVAL;
    return false;
  }
  return replace_file(path, text) == 0;
}

int saved_site_index(const SavedQueue& queue, const SavedSite& wanted) {
  const auto found = std::find(queue.sites.begin(), queue.sites.end(), wanted);
  return found == queue.sites.end() ? -1 : static_cast<int>(found - queue.sites.begin());
}
