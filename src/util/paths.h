// Path helpers. All paths use "/" as separator.
#pragma once
#include <string>
#include <string_view>

// Appends name to path, with "/" between them unless path is empty or
// already ends with "/".
void path_join(std::string& path, std::string_view name);
// Turns "\" into "/" and resolves "." and ".." components in place; a drive
// prefix ("C:") stays, its letter lower-cased. Trailing "/" is dropped.
void normalize_path(std::string& path);
int make_dirs(std::string path);  // 0 when all exist or were made, 1 on failure
std::string temp_name();          // a free temporary file name (not created)
// Creates a fresh temporary file exclusively (mode 0600), choosing names as
// temp_name does and moving on when one exists already. Sets name and returns
// the open descriptor, or -1 (name then empty) when none can be created.
int temp_create(std::string& name);
// Why a name from outside (a listing, a typed remote name) may not name a
// file in a local directory: empty, "." or "..", a "/", or a fault of
// text_fault (a control character of C0, DEL or C1, a bidirectional control,
// not UTF-8), so that it can never reach outside that directory, put
// terminal commands into a file name, or show a name other than its own.
enum class LocalNameFault { NONE, NO_NAME, SLASH, CONTROL, BIDI, NOT_UTF8 };
LocalNameFault local_name_fault(std::string_view name);
// 1 when local_name_fault finds none.
int is_safe_local_name(std::string_view name);
// 1 when a server's name for an entry names that entry alone from its
// directory, whatever the server's kind: a safe local name without the
// backslash that some servers take for a separator.
int is_plain_remote_name(std::string_view name);
