// Reader of machine listings (MLSD): facts, a blank, the name.
#pragma once
#include <ctime>
#include <string_view>

#include "transfer/listing.h"

// Reads one MLSD line into out, shaped as the LIST line readers: 1 with out
// filled, 0 for no entry (the directory itself and its parent, a line
// without a name, a type that is no file, directory or link). now is not
// needed (the dates are whole) and kept for the readers' common shape.
int read_mlsd_line(std::string_view line, const std::tm& now, ListingLine& out);

// "YYYYMMDDHHMMSS" with an optional fraction (".sss"), in UTC, as local
// time in out (with its zone: see exact_time()); false (out untouched) when
// it is no such date.
bool mlsd_time(std::string_view value, std::tm& out);
// The same date as calendar time, the fraction dropped; false (out
// untouched) when it is no such date.
bool machine_time(std::string_view value, std::time_t& out);

// The rights text for a UNIX.mode value (octal): "-rwxr-xr-x" with type_char
// ('-', 'd' or 'l') first; false when the value is not octal.
bool rights_from_mode(std::string_view mode, char type_char, char rights[11]);

// The rights text built from a perm fact, for servers that send no mode.
void rights_from_perm(std::string_view perm, char type_char, char rights[11]);

// Whether text can be an MLSD listing: it holds no line at all, or at least
// one line of facts ("name=value;" before the first blank). A server that
// answers MLSD with a listing of another form fails this.
bool mlsd_readable(std::string_view text);
