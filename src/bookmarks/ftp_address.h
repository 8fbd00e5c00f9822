// The ftp addresses the user types to log in: [ftp://]host[:port][/path],
// or ftps://host[:port][/path] for TLS from the first byte; host may be an
// IPv6 address in brackets ("[2001:db8::1]:2121") or, with no port, without them.
// A host holds no "/", and holds ":" only when it is an IPv6 address (with
// a zone such as "%eth0" after it when written in brackets).
#pragma once
#include <string>
#include <string_view>

// Splits text into host, path (from the first "/" on, "/" included; empty
// when there is none) and port (settings.default_port when missing).
// Backslashes in text are turned into "/" in place. A user name written
// before the host with "@" stays part of the host. Returns 0, or 1 when the
// port is no number from 1 to 65535 (port then is the default).
// An ftps:// address sets *implicit_tls (when given) and defaults to port 990.
int parse_ftp_address(std::string& text, std::string& host, std::string& path, int& port,
                      bool* implicit_tls = nullptr);
// text is an IPv6 address written as digits and colons (no brackets).
bool is_ipv6_address(std::string_view text);
