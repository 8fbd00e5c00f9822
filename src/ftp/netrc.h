// The user's ~/.netrc: logins and passwords by host, as other FTP clients on
// the system read them.
#pragma once

struct Session;
#include <string>
#include <string_view>

struct NetrcEntry {
  std::string login, password, account;
};

// The entry for host in the text of a netrc file: the first "machine" entry
// named host (letter case aside), else the "default" entry, skipping entries
// whose login is not user when user is given. "macdef" bodies and "#"
// comments are skipped; a token may be quoted ("pass word") and a backslash
// takes the next character as it is. 1 with entry filled when one matches.
int netrc_find(std::string_view text, std::string_view host, std::string_view user,
               NetrcEntry& entry);

// 1 when the text gives a password anywhere.
int netrc_holds_password(std::string_view text);

// The text of $HOME/.netrc for a login to host; "" when it is missing, not a
// regular file, or open to others while it holds a password: such a file is
// not used, and when it names host one line in the log says so.
std::string read_netrc(Session& s, const std::string& host);

// Fills what a login to host lacks from netrc text: with user empty, the
// login and password of the entry for host when it names a login; with a
// user, that user's password when password is empty. 1 when an entry was
// used. The password is never logged.
int netrc_fill(std::string_view text, const std::string& host, std::string& user,
               std::string& password);
