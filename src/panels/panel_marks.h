// Marking over any panel directory (remote or local): the same rules for
// both panels, so neither keeps its own copy.
#pragma once
#include "panels/panel.h"
#include "util/text.h"

enum MarkOp : int {
  MARK_FILES,        // mark every FE_FILE entry
  UNMARK_ALL,        // unmark every entry
  UNMARK_FILES,      // unmark every FE_FILE entry
  MARK_MATCHING,     // mark every FE_FILE entry whose name matches the pattern
  UNMARK_MATCHING,   // unmark every FE_FILE entry whose name matches the pattern
  INVERT_FILES,      // toggle the mark of every FE_FILE entry
};

// Applies op to the entries of dir; pattern is used by the matching ops only
// (wildcard_match, case-sensitive).
template <class Dir>
void mark_entries(Dir& dir, MarkOp op, const char* pattern = "*") {
  dir.totals.forget();
  const int n = entries_held(dir);
  for (int i = 0; i < n; i++) {
    FileEntry& e = dir.entries[i];
    const bool file = (e.flags & FE_FILE) != 0;
    switch (op) {
      case MARK_FILES: if (file) e.flags |= FE_MARKED; break;
      case UNMARK_ALL: e.flags &= ~FE_MARKED; break;
      case UNMARK_FILES: if (file) e.flags &= ~FE_MARKED; break;
      case MARK_MATCHING: if (file && wildcard_match(pattern, e.name)) e.flags |= FE_MARKED; break;
      case UNMARK_MATCHING: if (file && wildcard_match(pattern, e.name)) e.flags &= ~FE_MARKED; break;
      case INVERT_FILES: if (file) e.flags ^= FE_MARKED; break;
    }
  }
}
