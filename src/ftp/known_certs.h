// Certificates the user chose to trust always: ~/.tarn/known_certs, one
// "host port SHA-256-fingerprint" a line.
#pragma once
#include <string>

// The fingerprint stored for host and port (host ignoring case), or "".
std::string known_cert_find(const std::string& contents, const std::string& host, int port);
// contents with the entry of host and port set to fingerprint, every other
// line kept as it was.
std::string known_cert_put(const std::string& contents, const std::string& host, int port,
                           const std::string& fingerprint);

// The file's text; "" when it cannot be read.
std::string read_known_certs(const std::string& path);
// Replaces the file whole, readable by the user alone. False on failure.
bool write_known_certs(const std::string& path, const std::string& contents);
