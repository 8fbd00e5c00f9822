// What a tree upload sends: the marked entries of a local directory walked
// down, without following a symbolic link, into the directories to make
// and the files to send, and what is left out with why.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Why an entry is left out of the upload.
enum class LocalSkip : int {
  LINK,        // a symbolic link: never followed, so nothing outside the tree is sent
  SPECIAL,     // a FIFO, device or socket: never opened
  NAME,        // a name no server can take, or one not to put on a screen
  UNREADABLE,  // its status or its directory could not be read (error says why)
  TOO_DEEP,    // a directory more than WALK_DEPTH_MAX levels down
  TOO_MANY,    // the walk stopped here at LOCAL_TREE_ENTRIES_MAX entries
};

// Entries one walk takes at most; bounds the memory and the time it takes.
constexpr int LOCAL_TREE_ENTRIES_MAX = 200000;

// Paths are relative to the walked directory, components joined by "/".
struct LocalTreeDir {
  std::string path;
  int parent = -1;  // index in dirs of the directory holding it; -1 the walked one
  int top = 0;      // index in the marked names of the entry it lies in
};

struct LocalTreeFile {
  int dir = -1;          // index in dirs; -1 the walked directory itself
  std::string dir_path;  // that directory's path, "" for the walked one
  std::string name;
  std::int64_t size = 0;
  std::time_t time = 0;  // last modified
  int top = 0;
};

struct LocalTreeSkip {
  std::string path;
  LocalSkip why = LocalSkip::LINK;
  int error = 0;  // errno, for UNREADABLE
  int top = 0;
};

struct LocalTreePlan {
  std::vector<LocalTreeDir> dirs;    // every parent before its children
  std::vector<LocalTreeFile> files;  // a directory's files together, in dirs order
  std::vector<LocalTreeSkip> skipped;
  std::uint64_t bytes = 0;           // of files, held at the largest value
};

// Walks the entries named in marked (names in base) and, for directories,
// everything below them, by name order. Links are taken as links (lstat),
// never followed.
LocalTreePlan plan_local_tree(const std::string& base, const std::vector<std::string>& marked);

// The reason as the end of the batch names it.
std::string local_skip_reason(const LocalTreeSkip& skip);
