// The message table: every user-visible text, by id, from the language file.
#pragma once
#include <string>

enum MessageId : int {
#define MSG(name, number) name = number,
#include "config/message_ids.def"
#undef MSG
};

constexpr int MESSAGE_SLOTS = 2000;
// An id beyond the slots would read as "undefined" and stop every start.
#define MSG(name, number) static_assert(number < MESSAGE_SLOTS, #name " needs more MESSAGE_SLOTS");
#include "config/message_ids.def"
#undef MSG

// The text of a message; "undefined" for a slot no language file filled.
const char* msg(MessageId id);

// The text for a count of n: the singular one for exactly 1, else the
// plural (a pair of ids NAME1 and NAME, both formatted with the count).
const char* msg_count(MessageId plural, MessageId singular, long n);

// The count phrase of such a pair formatted with n: "1 file", "2 files".
std::string count_text(MessageId plural, MessageId singular, int n);

// Finds, parses and validates the language file; every failure ends the
// process with status 1 after one line on stderr.
int load_language(const char* system_dir, const char* user_dir);
