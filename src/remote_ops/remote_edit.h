// Changes on the server from the remote panel: delete, make a directory,
// rename, and the reread of the listing after such a change. The commands
// return the parts of the screen they changed (REDRAW_*).
#pragma once
#include <netinet/in.h>

#include <string>
#include <vector>

// Deletes the marked files of the current directory, or else the entry
// under the cursor, after asking. What the server refuses is reported and
// stays marked.
int delete_remote();
// Asks for a name and makes that directory in the current one.
int mkdir_remote();
// Asks for a new name for the entry under the cursor and renames it.
int rename_remote();

// After a change on the server: reads the current directory again when the
// server is near (or the user agrees), then puts the cursor on name (none:
// leave it). The entries named in marked are marked again in the new listing.
void reread_after_change(const char* name, const std::vector<std::string>* marked = nullptr);
// A server in the same /24 network as our end of the connection is near:
// rereading its directories costs little.
bool near_network(in_addr remote, in_addr local);

// Sends "verb arg" and returns the reply class, or 0 when the exchange
// itself failed.
int reply_class_of(const char* verb, const char* arg);
