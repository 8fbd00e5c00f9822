// The one-line editor of every entry field, its histories, the entry
// field at the bottom of the screen and the form of several fields.
#pragma once
#include <string>
#include <vector>

#include "term/screen.h"

// Edit results.
constexpr int EDIT_CANCELLED = 1;  // ESC
constexpr int EDIT_ACCEPTED = 2;   // Enter
constexpr int EDIT_NEXT = 3;       // Tab, only with EF_TAB_ENDS
constexpr int EDIT_PREVIOUS = 4;   // Shift-Tab, only with EF_TAB_ENDS

// Entry-field flags.
constexpr int EF_TAB_ENDS = 1;  // Tab and Shift-Tab end the editing (forms)
constexpr int EF_PASSWORD = 2;  // shown as asterisks, never recorded

// Each kind of field keeps its own history: a directory typed once is no
// help when a host name is asked for. The kind rides in the flags.
enum HistoryKind : int {
  HISTORY_OTHER = 0,
  HISTORY_DIRECTORY = 1,
  HISTORY_HOST = 2,
  HISTORY_FILE = 3,
  HISTORY_COMMAND = 4,  // raw commands: a PASS command is never recorded
  HISTORY_KINDS = 5,
};
constexpr int EF_HISTORY_SHIFT = 2;
constexpr int EF_HISTORY_MASK = 7 << EF_HISTORY_SHIFT;
constexpr int EF_DIRECTORY = HISTORY_DIRECTORY << EF_HISTORY_SHIFT;
constexpr int EF_HOST = HISTORY_HOST << EF_HISTORY_SHIFT;
constexpr int EF_FILE = HISTORY_FILE << EF_HISTORY_SHIFT;
constexpr int EF_COMMAND = HISTORY_COMMAND << EF_HISTORY_SHIFT;

// Texts accepted in entry fields of one kind, newest first, each once; the
// oldest goes when a new one would make more than EDIT_HISTORY_MAX. Lives
// for the whole run.
constexpr int EDIT_HISTORY_MAX = 30;
struct EditHistory {
  std::vector<std::string> texts;
  std::string browse_slot;  // the text being edited while browsing
  int browsing = 0;         // index shown, 1 = newest; 0 when not browsing
};
extern EditHistory edit_histories[HISTORY_KINDS];
// The history of the fields with these flags.
EditHistory& edit_history_of(int flags);
// Records text accepted in a field with these flags, unless it is not kept
// (empty, a password, a raw PASS command).
void record_edit_history(const std::string& text, int flags);

// Where an entry field sits; its owner moves it when the screen changes size.
struct FieldPlace {
  int row, col, width;
};
// Edits text in the field at place, which may change while the keys are read.
int edit_field(std::string& text, int size, const FieldPlace& place, Attribute attr, int flags);

// buffer holds size bytes: at most size - 1 characters and a NUL.
int edit_line(char* buffer, int size, int width, Attribute attr, int row, int col, int flags);
// The same on a string limited to size - 1 characters.
int edit_line(std::string& text, int size, int width, Attribute attr, int row, int col, int flags);

// A one-line box at the bottom of the screen with prompt on its frame.
int entry_field(const char* prompt, char* buffer, int size, int flags);
int entry_field(const char* prompt, std::string& text, int size, int flags);

// count fields in one box; Tab and Shift-Tab move between them. Returns
// EDIT_CANCELLED or EDIT_ACCEPTED; the texts keep their edits either way.
// Each buffer must hold form_field_size() bytes.
int form_box(int count, const char* const* prompts, char** buffers);
// The same on strings; field i holds sizes[i] - 1 characters (all of them
// form_field_size() - 1 without sizes) and scrolls when longer than the box.
int form_box(int count, const char* const* prompts, std::string* texts,
             const int* sizes = nullptr);
int form_field_size();  // screen_cols - 11
