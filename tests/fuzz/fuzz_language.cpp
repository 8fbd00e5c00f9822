// The language-file loader with its conversion check: whatever a language
// file holds, every text it defines must format safely with the arguments
// the program passes for that id.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/language.h"
#include "config/message_table.h"
#include "fuzz_support.h"

namespace {

#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// Formats text with arguments of the kinds the table lists for it.
struct Formatter {
  // Holds the argument kinds as the string that message_conversions() returns, matched with
  // strcmp; "dds", for example, means two ints and then a string.
  const char* conversions;
  // Calls snprintf with the message text as the format and fixed arguments of exactly those kinds,
  // so a text whose conversions ask for other arguments is found here.
  int (*format)(char* out, std::size_t size, const char* text);
};

// An id whose conversions string matches no entry ends in fuzz_fail, so each new argument
// combination needs its own entry.
const Formatter formatters[] = {
    {"", [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t); }},
    {"c", [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, 'c'); }},
    {"d", [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, -1); }},
    {"lu", [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, 1ul); }},
    {"llu", [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, 1ull); }},
    {"s", [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, "s"); }},
    {"ss", [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, "s", "t"); }},
    {"dds", [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, 1, 2, "s"); }},
    {"ddsdd",
     [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, 1, 2, "s", 3, 4); }},
    {"dllu", [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, 1, 2ull); }},
    {"ddllu",
     [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, 1, 2, 3ull); }},
    {"llullu",
     [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, 1ull, 2ull); }},
    {"sdf",
     [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, "s", 1, 2.5); }},
    {"sllu", [](char* o, std::size_t n, const char* t) { return std::snprintf(o, n, t, "s", 1ull); }},
    {"sllullu", [](char* o, std::size_t n, const char* t) {
       return std::snprintf(o, n, t, "s", 1ull, 2ull);
     }},
};

// Finds the formatter by the id's conversions and formats msg(id) into a 256-byte buffer; snprintf
// cuts the output to the buffer, so long texts still stay inside it.
void check_formats_safely(MessageId id) {
  const char* conversions = message_conversions(id);
  FUZZ_CHECK(conversions != nullptr);
  for (const Formatter& f : formatters)
    if (std::strcmp(f.conversions, conversions) == 0) {
      char out[256];
      f.format(out, sizeof out, msg(id));
      return;
    }
  // Reached only when no formatter's conversions equal the id's.
  fuzz_fail("an id whose conversions this target cannot format yet", __FILE__, __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string file_bytes = fuzz_text(data, size);
  std::string text;
  // An empty input opens no stream and is parsed as an empty text.
  if (size > 0) {
    std::FILE* file = fmemopen(file_bytes.data(), file_bytes.size(), "r");
    if (file == nullptr) return 0;
    text = read_language_text(file);
    std::fclose(file);
  }
  // Clears the texts left by the last input, so only this input's definitions are checked.
  reset_messages();
  LanguageError error;
  if (parse_language(text, error) != 0) FUZZ_CHECK(cut_error_text(error.text).size() <= 102);  // 99 and "..."
  // Only ids the file defined are formatted.
  for (int i = 0; i < message_name_count; ++i)
    if (message_defined(message_names[i].id)) check_formats_safely(message_names[i].id);
  first_missing_message();
  reset_messages();
  // Frees every copy that pool_strdup and pool_adopt made for this input, so it must come after
  // the last use of msg().
  fuzz_release_texts();
  return 0;
}
