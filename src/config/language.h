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
