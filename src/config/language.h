// The language file: finding it, reading it into one text and parsing its
// groups into the message table.
#pragma once
#include <cstdio>
#include <string>

// A parse failure: the message and the text it is about.
struct LanguageError {
  std::string message;
  std::string text;
};

// Position of the first c in text outside double-quoted parts and not after a
// backslash (the first character is taken without these checks), or -1.
int find_unquoted(const char* text, char c);

// Reads the file the way the loader does: pieces of at most 255 characters,
// "#" lines skipped, trailing blanks, CR and LF removed, each piece followed
// by one space.
std::string read_language_text(std::FILE* file);

// Parses every group of text into the message table. Returns 0, or 1 with
// error filled (the text then stays partly loaded).
int parse_language(const std::string& text, LanguageError& error);

// The language asked for: $TARN_LANG without trailing blanks, or "english".
std::string language_name();

// The first readable of the four places of the language file (user_dir,
// user_dir/nls, system_dir, system_dir/nls), or "" when there is none; *last
// gets the last place looked at.
std::string find_language_file(const char* system_dir, const char* user_dir, std::string* last);

// Reads and parses one language file into the message table: 0; -1 when it
// cannot be opened; 1 with error filled when it does not parse.
int read_language_file(const std::string& path, LanguageError& error);

// The name of the first id still undefined, or null when all are defined.
const char* first_missing_message();

// Gives the drawing ids their fixed one-character texts.
void set_drawing_messages();

// The text part of a parse error as shown: more than 100 characters are cut
// to 99 and "..." appended.
std::string cut_error_text(const std::string& text);

// Writes "error parsing language file: " with message and text on stderr and
// ends the process with status 1.
[[noreturn]] void language_error(const char* message, const char* text);
