// The transfer queue's items kept for the next start: which site (never a
// password) and which file, from where to where.
//
// The file is line-based, every line ended by LF:
//   tarn-queue 1
//   site <host> <port> <user>
//   item <site> <direction> <size> <time> <remote_dir> <remote_name> <local_dir> <local_name>
// Fields are split by single spaces. In a text field each byte <= 0x20, 0x7f
// and '%' is written as %XX (upper-case hex), other bytes as they are; an
// empty field is a lone "%". An item names a site of an earlier line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SavedSite {
  std::string host;
  int port = 21;
  std::string user;
  bool operator==(const SavedSite&) const = default;
};

struct SavedItem {
  int site = 0;        // index into SavedQueue::sites
  int direction = 0;   // 0 download, 1 upload (TRANSFER_RECEIVE / TRANSFER_SEND values are checked by the caller)
  std::string remote_dir, remote_name, local_dir, local_name;
  std::int64_t size = 0;
  std::int64_t time = 0;  // seconds since the epoch (UTC), the file's time as listed; 0 unknown
};

struct SavedQueue {
  std::vector<SavedSite> sites;
  std::vector<SavedItem> items;
};

// The index of wanted among queue's sites, or -1.
int saved_site_index(const SavedQueue& queue, const SavedSite& wanted);

// The file's text; queue_from_text reads it back. Any byte may appear in a
// name or host (spaces, tabs, line breaks, '%', non-UTF-8): the text keeps it.
std::string queue_text(const SavedQueue& queue);
// false (with *bad_line, 1-based, when given) for a text that is not one
// queue_text wrote: unknown header or version, a line of another kind, a
// field missing, a number out of range or not a number, a site index that
// names no site, a direction other than 0 or 1, a negative size, an empty name.
// Also refused: an empty host, a port outside 1-65535, a raw control byte in
// a field (so a CR LF line end), a bad %XX, a last line without its LF (a cut
// file). *queue is set only on success (*bad_line then 0).
bool queue_from_text(const std::string& text, SavedQueue* queue, int* bad_line);

enum QueueLoad : int { QUEUE_NONE = 0, QUEUE_LOADED = 1, QUEUE_DAMAGED = 2, QUEUE_UNREADABLE = 3 };
// Reads path: QUEUE_NONE when there is no such file, QUEUE_DAMAGED when its
// text is refused (the file is left as it is), QUEUE_UNREADABLE when it
// cannot be read (errno kept), or bigger than 64 MiB (errno EFBIG), or is no
// regular file (errno EINVAL). *queue is empty unless QUEUE_LOADED.
QueueLoad load_queue(const std::string& path, SavedQueue* queue, int* bad_line);
// Writes path atomically, mode 0600 from the start: a temporary file in the
// same directory (O_CREAT|O_EXCL, 0600), written whole, fsync'd, renamed over
// path. An empty queue (no items) removes path instead. false (errno kept,
// nothing of the old file lost) when any step fails. A queue that would not
// load back (a bad site index, an empty name, ...) is not written: false,
// errno EINVAL.
bool save_queue(const std::string& path, const SavedQueue& queue);
