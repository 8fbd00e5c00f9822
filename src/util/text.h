// Small text helpers shared across the program.
#pragma once
#include <cstdarg>
#include <ctime>
#include <string>
#include <string_view>

// 1 when name matches pattern (case-sensitive; "?" one character, "*" one or
// more, a final "*" also none, the pattern "*" alone every name), else 0.
int wildcard_match(const char* pattern, const char* name);
// Removes trailing characters found in set.
void trim_right(std::string& text, const char* set);
void trim_right(char* text, const char* set);
void replace_char(std::string& text, char from, char to);
// How many leading characters of name equal those of typed, ignoring case.
int prefix_length(const char* name, const char* typed);
// "dd/mm/yy hh:mm" of the current local time (empty when unknown), in a
// static buffer that the next call overwrites.
const char* log_timestamp();
const char* log_timestamp_at(std::time_t when);
// text in single quotes for the shell, each embedded quote written as '\''.
std::string shell_quote(const std::string& text);
// Turns every CR, LF, CR LF and LF CR into one NUL in place; returns the new
// length plus one for the final terminator.
int split_lines(char* text);

// text with every control character (and DEL) as "?", so that a name
// written to a log cannot move a terminal's cursor or change its state.
// keep_line_ends keeps LF, tab and the CR of a CR LF.
std::string printable(std::string_view text, bool keep_line_ends);
// What makes a text unfit to be written raw, where a terminal or a reader
// may meet it later: the first fault found.
enum class TextFault {
  NONE,
  CONTROL,   // C0, DEL, or C1 as a code point (U+0080-U+009F)
  BIDI,      // a bidirectional control (U+202A-202E, U+2066-2069, U+200E/F, U+061C)
  NOT_UTF8,  // a byte that starts no valid UTF-8 sequence
};
TextFault text_fault(std::string_view text);
// text with each fault of text_fault written as an escape: a byte as
// "\xNN", a code point as "\uNNNN"; valid UTF-8 otherwise stays as it is.
std::string escaped(std::string_view text);
// A printf format and its arguments as a string of any length.
std::string formatted(const char* format, va_list ap);
