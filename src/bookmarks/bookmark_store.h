// The bookmark store: folders of bookmarks read from the bookmark file, and
// the two compact notations of a bookmark line (site and login).
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

constexpr int BOOKMARK_FLAG_F = 1;        // the letter F of the login field
constexpr int DESCRIPTION_MAX = 127;      // longer descriptions are cut
constexpr int FOLDER_NAME_MAX = 127;      // typed folder names
constexpr int FOLDER_BOOKMARKS_MAX = 127; // a folder refuses its 128th bookmark

struct Bookmark {
  std::string host;
  int port = 21;
  std::string user;  // empty: anonymous login
  std::string password;
  std::string path;  // remote directory
  int flags = 0;     // BOOKMARK_FLAG_F; kept, no other effect
  std::string description;
};

struct BookmarkFolder {
  std::string name;
  std::vector<Bookmark> members;  // in file order
};

struct BookmarkStore {
  std::vector<BookmarkFolder> folders;  // in file order
  int changed = 0;                      // set by every edit in the browser
  int bookmark_count() const;
};

// The store while the browser or the add-bookmark command works on it;
// empty otherwise.
extern std::optional<BookmarkStore> bookmarks;

// Creates the store from the bookmarks-file setting. 1 when the file exists
// but cannot be read; no store is left then.
int load_bookmarks();
// Replaces the file with the whole store (never half-written: a new file
// beside it, renamed over it), then discards the store. 1 when it could not
// be written; the file then keeps its former contents.
int save_bookmarks();
void discard_bookmarks();

// "host:path", or "host:port[:]path" when port is not default-port.
std::string format_site(const std::string& host, const std::string& path, int port);
// "user/password/flags" with "*" for an empty user or password.
std::string format_login(const std::string& user, const std::string& password, int flags);
// 0, 1 when text names no path, or SITE_BAD_PORT when the port is no number
// from 1 to 65535.
constexpr int SITE_BAD_PORT = 3;
int parse_site(const std::string& text, std::string& host, std::string& path, int& port);
// 0, or 1 when text has fewer than two slashes.
int parse_login(const std::string& text, std::string& user, std::string& password, int& flags);

// The line a bookmark is saved as: "site : login : description".
std::string bookmark_line(const Bookmark& b);
// Kinds of lines in the bookmark file.
enum BookmarkLineKind : int { LINE_IGNORED, LINE_FOLDER, LINE_BOOKMARK };
// The kind of a line with its line end already removed; for a folder line
// the name is set.
BookmarkLineKind classify_bookmark_line(const std::string& line, std::string& folder_name);
// Splits a bookmark line into b; 0, or 1 for a bad entry.
int parse_bookmark_line(const std::string& line, Bookmark& b);
// 1 when saving b and reading the line back gives the same host, port,
// path, user and password: the only bookmarks ever stored from input.
int bookmark_round_trips(const Bookmark& b);
// The first bookmark of store for the same site as b: host (in any case),
// port, user and directory alike; nullptr when there is none.
const Bookmark* find_same_site(const BookmarkStore& store, const Bookmark& b);

// Reads every line of file into store; bookmark lines that cannot be split
// are collected in bad (those before any folder are dropped silently).
void read_bookmark_file(std::FILE* file, BookmarkStore& store, std::vector<std::string>& bad);
// The whole file text for store, header first.
std::string bookmark_file_text(const BookmarkStore& store, const char* header);
// Writes text to path through a new file beside it (mode 0600) renamed over
// it; 0 on success. On any failure the old file is left as it was.
int replace_file(const std::string& path, const std::string& text);
