// The message table's bookkeeping beyond msg(): the id names, the slots and
// the printf conversions that each text must carry.
#pragma once
#include <string>

#include "config/messages.h"

struct MessageName {
  const char* name;
  MessageId id;
};

// Every named id in number order, as written in a language file.
extern const MessageName message_names[];
extern const int message_name_count;

// The id of a name (exact, case-sensitive), or -1.
int message_lookup(const char* name);

// Points every slot back at "undefined".
void reset_messages();
// 1 when the slot holds a text other than "undefined".
int message_defined(MessageId id);
// Stores text (kept by the caller for the whole run) in the slot of id.
void set_message(MessageId id, const char* text);

// The conversions the text of id must carry, as listed in message_formats.def;
// null for a number that is not a named id.
const char* message_conversions(MessageId id);
// Turns the printf conversions of text into one letter per argument, by the
// type the argument must have ("i" int, "l" long, "q" long long, "f" double,
// "s" text ...). Returns 1, with kinds undefined, when text holds a
// conversion printf would not take safely (unknown, %n, %p, positional ...).
int text_conversions(const char* text, std::string& kinds);
// 1 when text takes exactly the arguments the table lists for id, else 0.
int conversions_match(MessageId id, const char* text);
