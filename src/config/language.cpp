// Loading the language file into the message table. This runs before the
// terminal is started, so every failure is one line on stderr and exit 1.
#include "config/language.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "config/message_table.h"
#include "config/messages.h"
#include "core/app.h"
#include "util/paths.h"
#include "util/pool.h"
#include "util/text.h"

namespace {

constexpr int PIECE_SIZE = 256;  // 255 characters and the terminator
// Error texts longer than this are cut by cut_error_text to 99 characters plus "...", 102 in all.
constexpr size_t ERROR_TEXT_LIMIT = 100;

// The group between the braces at [begin, end) of the whole text.
struct Group {
  // A reference into the caller's text, so a Group must not outlive that string.
  const std::string& text;
  size_t begin;
  size_t end;
};

// Always returns 1, so callers can return its result as their own error code.
int fail(LanguageError& error, std::string message, std::string text) {
  error.message = std::move(message);
  error.text = std::move(text);
  return 1;
}

// Only plain spaces are skipped: read_language_text has already joined the lines with one space
// each.
size_t skip_spaces(const std::string& text, size_t pos, size_t end) {
  while (pos < end && text[pos] == ' ') pos++;
  return pos;
}

// Reads the quoted values after the name, joined with newlines. Returns the
// number of values, or -1 with error filled.
int read_values(const Group& group, size_t pos, std::string& joined, LanguageError& error) {
  const std::string& text = group.text;
  int count = 0;
  for (;;) {
    pos = skip_spaces(text, pos, group.end);
    if (pos >= group.end) return count;
    if (text[pos] != '"') {
      fail(error, "value does not start with double quote: ", text.substr(pos));
      return -1;
    }
    size_t start = pos + 1;
    size_t close = start;
    while (close < group.end && !(text[close] == '"' && text[close - 1] != '\\')) close++;
    if (close >= group.end) {
      fail(error, "ending quote is missing: ", text.substr(start));
      return -1;
    }
    // Several values make one message with newlines between them: NAME "a" "b" stores "a\nb".
    if (count++ > 0) joined += '\n';
    joined.append(text, start, close - start);
    pos = close + 1;
  }
}

int store_value(const std::string& name, const std::string& value, LanguageError& error) {
  // A negative number means the name is no known message.
  int number = message_lookup(name.c_str());
  if (number < 0) return fail(error, "bogus variable: ", name);
  MessageId id = static_cast<MessageId>(number);
  if (message_defined(id)) return fail(error, "duplicated variable: ", name);
  // The text becomes a printf format: its conversions must fit the arguments.
  if (!conversions_match(id, value.c_str()))
    return fail(error,
                "wrong placeholders for " + name + " (expected \"" + message_conversions(id) +
                    "\"): ",
                value);
  set_message(id, pool_strdup(value));
  return 0;
}

// A group is a message name, a space and one or more quoted values; any failure leaves error
// filled and returns 1.
int parse_group(const Group& group, LanguageError& error) {
  const std::string& text = group.text;
  size_t pos = skip_spaces(text, group.begin, group.end);
  if (pos >= group.end) return fail(error, "empty group: ", text.substr(group.begin));
  size_t name_start = pos;
  while (pos < group.end && text[pos] != ' ' && text[pos] != '"') pos++;
  if (pos >= group.end)
    return fail(error, "no delimiting space after variable name: ",
                text.substr(name_start, group.end - name_start));
  std::string name = text.substr(name_start, pos - name_start);
  std::string value;
  // Values are read from one past the character that ended the name.
  int count = read_values(group, pos + 1, value, error);
  if (count < 0) return 1;
  if (count == 0) return fail(error, "no value has been specified for ", name);
  return store_value(name, value, error);
}

}  // namespace

// Returns the index of the first c outside double quotes and not right after a backslash, or -1.
// Index 0 matches before any quote is seen. For "\"a}\"}" and '}', the quote at 0 opens, the '}'
// at 2 is quoted, the quote at 3 closes, so 4 is returned.
int find_unquoted(const char* text, char c) {
  if (text == nullptr || text[0] == '\0') return -1;
  if (text[0] == c) return 0;
  int quoted = text[0] == '"';
  for (int i = 1; text[i] != '\0'; i++) {
    int escaped = text[i - 1] == '\\';
    if (text[i] == c && !quoted && !escaped) return i;
    if (text[i] == '"' && !escaped) quoted = !quoted;
  }
  return -1;
}

// Lines starting with '#' and lines left empty after trimming are dropped; the rest are joined
// into one text, each followed by a space, so a group may span several lines. fgets reads at most
// 255 characters at a time.
std::string read_language_text(std::FILE* file) {
  std::string text;
  char piece[PIECE_SIZE];
  while (std::fgets(piece, sizeof piece, file) != nullptr) {
    if (piece[0] == '#') continue;
    trim_right(piece, " \r\n");
    if (piece[0] == '\0') continue;
    text += piece;
    text += ' ';
  }
  return text;
}

int parse_language(const std::string& text, LanguageError& error) {
  size_t pos = 0;
  for (;;) {
    pos = skip_spaces(text, pos, text.size());
    if (pos >= text.size()) return 0;
    if (text[pos] != '{') return fail(error, "stray text outside group:", text.substr(pos));
    size_t open = pos;
    // length is counted from just after the "{". For "{A \"x\"} " it is 5, so the group covers [1,
    // 6) and the next scan starts at 7.
    int length = find_unquoted(text.c_str() + open + 1, '}');
    if (length < 0) return fail(error, "no matching } for :", text.substr(open));
    Group group{text, open + 1, open + 1 + static_cast<size_t>(length)};
    std::string inside = text.substr(group.begin, length);
    // A "{" outside quotes inside the group means a nested or unclosed group.
    if (find_unquoted(inside.c_str(), '{') >= 0)
      return fail(error, "stray { in :", text.substr(open));
    if (parse_group(group, error) != 0) return 1;
    pos = group.end + 1;
  }
}

// Checks the names in message_names order and returns the first one without a message, or null
// when all are set.
const char* first_missing_message() {
  for (int i = 0; i < message_name_count; i++)
    if (!message_defined(message_names[i].id)) return message_names[i].name;
  return nullptr;
}

void set_drawing_messages() {
  set_message(M_HBAR, "-");
  set_message(M_VBAR, "|");
  set_message(M_FILLED, "X");
  set_message(M_SEMIFILLED, ".");
  set_message(M_LU, "/");
  set_message(M_RU, "\\");
  set_message(M_LD, "\\");
  set_message(M_RD, "/");
  set_message(M_LT, ">");
  set_message(M_RT, "<");
  set_message(M_PLACEHOLDER, " ");
}

std::string cut_error_text(const std::string& text) {
  if (text.size() <= ERROR_TEXT_LIMIT) return text;
  return text.substr(0, ERROR_TEXT_LIMIT - 1) + "...";
}

void language_error(const char* message, const char* text) {
  fatal_startup("error parsing language file: %s%s\n", message, cut_error_text(text).c_str());
}

// TARN_LANG picks the language; unset or empty gives "english", and trailing spaces are trimmed.
std::string language_name() {
  const char* env = std::getenv("TARN_LANG");
  std::string language = env != nullptr && env[0] != '\0' ? env : "english";
  trim_right(language, " ");
  return language;
}

// Tries user_dir/<lang>.nls, user_dir/nls/<lang>.nls, then the same two under system_dir, and
// returns the first readable one or an empty string. *last gets the final candidate, which the
// caller names when none is found.
std::string find_language_file(const char* system_dir, const char* user_dir, std::string* last) {
  std::string candidates[4] = {user_dir, user_dir, system_dir, system_dir};
  path_join(candidates[1], "nls");
  path_join(candidates[3], "nls");
  std::string chosen;
  for (std::string& candidate : candidates) {
    path_join(candidate, language_name() + ".nls");
    if (chosen.empty() && access(candidate.c_str(), R_OK) == 0) chosen = candidate;
  }
  if (last != nullptr) *last = candidates[3];
  return chosen;
}

// Returns -1 when the file cannot be opened, 0 when every group is stored, and 1 with error filled
// on a parse error. Messages are reset before parsing, so only this file's entries count as
// defined.
int read_language_file(const std::string& path, LanguageError& error) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  std::string text = read_language_text(file);
  std::fclose(file);
  reset_messages();
  return parse_language(text, error);
}

int load_language(const char* system_dir, const char* user_dir) {
  const std::string language = language_name();
  std::string last;
  std::string chosen = find_language_file(system_dir, user_dir, &last);
  if (chosen.empty())
    fatal_startup("\nFailed to load \"%s\"\nfor '%s' language.\n", last.c_str(), language.c_str());

  std::fprintf(stderr, "\nloading %s..........\n", chosen.c_str());
  LanguageError error;
  const int read = read_language_file(chosen, error);
  if (read < 0)
    fatal_startup("\nFailed to load \"%s\"\nfor '%s' language.\n", chosen.c_str(), language.c_str());
  if (read > 0) language_error(error.message.c_str(), error.text.c_str());
  // Every message must be defined by the file; one missing name ends start-up.
  const char* missing = first_missing_message();
  if (missing != nullptr) fatal_startup("%s is missing\n", missing);
  set_drawing_messages();
  return 0;
}
