// The message table: one text slot per id, filled from the language file, and
// the conversions each text may carry. Language files come from outside and
// their texts are used as printf formats, so a text is only accepted when its
// conversions consume exactly the arguments the program passes.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/message_table.h"
#include "config/messages.h"

namespace {

const char UNDEFINED[] = "undefined";

// A null slot reads as "undefined", so the table needs no start-up pass.
const char* slots[MESSAGE_SLOTS];

int valid_number(int number) { return number >= 0 && number < MESSAGE_SLOTS; }

int is_one_of(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Reads an optional length modifier and a conversion letter at p and moves p
// past them. Returns the class of the argument the conversion consumes: 'i'
// int, 'l' long, 'q' long long, 'z' size_t, 'j' intmax_t, 't' ptrdiff_t,
// 'f' double, 'F' long double, 's' text; 0 for anything else.
char conversion_class(const char*& p) {
  std::string modifier;
  while (is_one_of(*p, "hlLqjzZt")) modifier += *p++;
  char letter = *p;
  if (letter == '\0') return 0;
  p++;
  if (letter == 's' || letter == 'c') {
    if (!modifier.empty()) return 0;  // wide characters and texts
    return letter == 's' ? 's' : 'i';
  }
  if (is_one_of(letter, "diouxX")) {
    if (modifier.empty() || modifier == "h" || modifier == "hh") return 'i';
    if (modifier == "l") return 'l';
    if (modifier == "ll" || modifier == "q" || modifier == "L") return 'q';
    if (modifier == "z" || modifier == "Z") return 'z';
    if (modifier == "j") return 'j';
    if (modifier == "t") return 't';
    return 0;
  }
  if (is_one_of(letter, "fFeEgGaA")) {
    if (modifier.empty() || modifier == "l") return 'f';
    if (modifier == "L") return 'F';
    return 0;
  }
  return 0;
}

// Skips a width or precision at p; a "*" takes an int argument. Returns 1 for
// a positional form ("$"), which is refused.
int skip_number(const char*& p, std::string& kinds) {
  if (*p == '*') {
    kinds += 'i';
    p++;
  }
  while (std::isdigit(static_cast<unsigned char>(*p))) p++;
  return *p == '$';
}

// The table entry ("slu") in the same classes as text_conversions.
int table_kinds(const char* entry, std::string& kinds) {
  kinds.clear();
  for (const char* p = entry; *p;) {
    char kind = conversion_class(p);
    if (kind == 0) return 1;
    kinds += kind;
  }
  return 0;
}

}  // namespace

const MessageName message_names[] = {
#define MSG(name, number) {#name, name},
#include "config/message_ids.def"
#undef MSG
};

const int message_name_count = sizeof message_names / sizeof message_names[0];

const char* msg(MessageId id) {
  if (!valid_number(id) || slots[id] == nullptr) return UNDEFINED;
  return slots[id];
}

const char* msg_count(MessageId plural, MessageId singular, long n) {
  return msg(n == 1 ? singular : plural);
}

std::string count_text(MessageId plural, MessageId singular, int n) {
  char text[160];
  std::snprintf(text, sizeof text, msg_count(plural, singular, n), n);
  return text;
}

int message_lookup(const char* name) {
  for (const MessageName& entry : message_names)
    if (std::strcmp(entry.name, name) == 0) return entry.id;
  return -1;
}

void reset_messages() {
  for (const char*& slot : slots) slot = nullptr;
}

int message_defined(MessageId id) { return std::strcmp(msg(id), UNDEFINED) != 0; }

void set_message(MessageId id, const char* text) {
  if (valid_number(id)) slots[id] = text;
}

const char* message_conversions(MessageId id) {
  switch (id) {
#define MSGFMT(name, conversions) \
  case name:                      \
    return conversions;
#include "config/message_formats.def"
#undef MSGFMT
  }
  return nullptr;
}

int text_conversions(const char* text, std::string& kinds) {
  kinds.clear();
  const char* p = text;
  while (*p) {
    if (*p++ != '%') continue;
    if (*p == '%') {
      p++;
      continue;
    }
    while (is_one_of(*p, "-+ #0'I")) p++;
    if (skip_number(p, kinds)) return 1;
    if (*p == '.') {
      p++;
      if (skip_number(p, kinds)) return 1;
    }
    char kind = conversion_class(p);
    if (kind == 0) return 1;
    kinds += kind;
  }
  return 0;
}

int conversions_match(MessageId id, const char* text) {
  const char* entry = message_conversions(id);
  std::string expected, found;
  if (entry == nullptr || table_kinds(entry, expected) != 0) return 0;
  if (text_conversions(text, found) != 0) return 0;
  return found == expected;
}
