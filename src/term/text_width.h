// Text as the screen draws it. In a UTF-8 locale it is drawn by characters:
// a wide character takes two columns, a combining one none, and a broken
// byte sequence shows as one replacement character. In any other locale
// every byte is one character of one column.
#pragma once
#include <string>

// Set from the locale when the terminal starts; tests set it directly.
void set_utf8_text(bool on);
bool utf8_text();
// Takes the character set of the locale (LC_CTYPE, already set).
void detect_text_mode();

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// One character at text[at] of a text of len bytes: its code (the byte
// itself in byte mode, the replacement character for a broken sequence)
// and how many bytes it takes. at must be below len.
struct TextChar {
  char32_t code;
  int bytes;
};
TextChar char_at(const char* text, int len, int at);
// Control characters, which are drawn as blanks.
bool is_control_char(char32_t code);
// Unicode format characters (general category Cf): bidirectional marks,
// embeddings, overrides and isolates, zero-width characters and the like.
bool is_format_char(char32_t code);
// What the screen shows for code: a blank for a control character, the
// replacement character for a format character or one that cannot be printed.
char32_t shown_char(char32_t code);
// Columns code takes on the screen: 2 for a wide character, 0 for a
// combining one, else 1 (controls, format and unprintable characters included).
int char_columns(char32_t code);

// Columns the first len bytes of text take.
int text_columns(const char* text, int len);
int text_columns(const std::string& text);
// Bytes of the whole characters at the start of text that fit in width columns.
int fit_bytes(const char* text, int len, int width);
// The byte where the text goes on after count characters (len at most).
int skip_chars(const char* text, int len, int count);
// text cut after its last character that fits and padded with blanks to
// exactly width columns; a wide character across the edge becomes a blank.
std::string fit_columns(const std::string& text, int width);

// Bytes of typed (whole characters) that begin name, compared without
// regard to case.
int typed_prefix_bytes(const char* name, const char* typed);
// Bytes the character whose first byte is lead takes in UTF-8 (1 for a byte
// that cannot begin one, and in byte mode).
int sequence_length(unsigned char lead);
