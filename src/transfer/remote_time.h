// The modification time a downloaded file is given: the server's own, to the
// second, where it can tell it.
#pragma once

struct Session;
struct AskAhead;
#include <ctime>
#include <string_view>

// The time in an MDTM reply line, "213 YYYYMMDDHHMMSS" with an optional
// fraction (".sss"), which is UTC; false (out untouched) for any other reply.
bool mdtm_time(std::string_view reply, std::time_t& out);

// The time for a file downloaded as remote_name (in the server's current
// directory) that the listing gave as listed: an exact listed time as it is;
// else, when the server offers MDTM, its answer; else the listed time. A
// refused or unreadable MDTM says nothing. asked, when it holds a reply,
// is the MDTM sent ahead of the transfer (mdtm_ahead), and no other is sent.
std::time_t download_time(Session& s, const char* remote_name, const std::tm& listed,
                          const AskAhead* asked = nullptr);
// The MDTM download_time would send for remote_name, ready to go ahead of
// the transfer; an empty command when none is needed.
AskAhead mdtm_ahead(const Session& s, const char* remote_name, const std::tm& listed);
