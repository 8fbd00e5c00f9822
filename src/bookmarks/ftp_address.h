// The ftp addresses the user types to log in: [ftp://]host[:port][/path],
// or ftps://host[:port][/path] for TLS from the first byte.
#pragma once
#include <string>

// Splits text into host, path (from the first "/" on, "/" included; empty
// when there is none) and port (settings.default_port when missing or 0).
// Backslashes in text are turned into "/" in place. A user name written
// before the host with "@" stays part of the host. Returns 0, or 1 when the
// port number is out of range (above 65535; port then is the default).
// An ftps:// address sets *implicit_tls (when given) and defaults to port 990.
int parse_ftp_address(std::string& text, std::string& host, std::string& path, int& port,
                      bool* implicit_tls = nullptr);
