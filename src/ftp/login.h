// Site set-up, login through the firewall kinds, and logoff.
#pragma once

struct Session;
#include <string>

#include "ftp/ftp_result.h"

// implicit_tls: TLS from the first byte (an ftps:// address).
FtpResult ConnectSite(Session& s, const char* host, const char* user, const char* password, int port,
                      bool implicit_tls = false);
FtpResult setup_site(Session& s, const char* host, const char* user, const char* password, int port);
FtpResult OpenControlConnection(Session& s);
void DisconnectSite(Session& s);

void str_trim(std::string& text, const char* set);
void str_lower(std::string& text);
// The server kind for a class-2 SYST reply, already lower-cased.
int server_kind_from_syst(const std::string& lowered);
