// The cache of remote directory listings: changing directory, asking the
// server where it is, retrieving and rereading listings, walking a tree.
#pragma once

struct Session;
#include <cstdint>
#include <string>
#include <string_view>

#include "ftp/ftp_result.h"

// Longest remote path handled (a 2048-byte buffer with its NUL).
constexpr std::size_t DIR_PATH_MAX = 2047;
// Levels a tree walk goes down at most, remote or local: deeper than any
// real archive, and a tree of directory links that loop ends here.
constexpr int WALK_DEPTH_MAX = 64;
// Longest PWD reply looked at (a 1024-byte buffer with its NUL).
constexpr std::size_t PWD_REPLY_MAX = 1023;

// Enters target: empty (where the server is), "~..." (the server resolves
// it), absolute ("/..." or a drive form "C:..."), or relative to the current
// slot (".." included). A directory already cached costs no command.
// Returns an FtpResult; when the server refused to enter the directory,
// refusal (if given) receives its reply.
FtpResult change_dir(Session& s, const char* target, std::string* refusal = nullptr);
// The server's current directory from PWD into out. Returns an FtpResult;
// an unusable reply class gives "." (with an error box when interactive).
FtpResult get_dirname(Session& s, std::string& out);
// Lists path into a new slot (slot -1), which becomes current, or reloads
// slot, which must be the current one. Returns an FtpResult; on failure the
// cache and the current slot stay as they were. enter: a directory (the
// path, absolute) to enter first, in the same packet where the session
// sends commands together; a refusal there is told apart from one of the
// listing by the server's directory (`server_dir`) not being it.
FtpResult retrieve_dir(Session& s, const char* path, int slot, const std::string& enter = std::string());
// Reads the whole file name into contents, or its first most bytes when most
// is not negative. Returns the length read, or -1.
std::int64_t load_file(const char* name, std::string& contents, std::int64_t most = -1);
// Enters directory, then every directory below it, and returns to where it
// started. Esc stops it with FTP_ABORTED. Names holding "/" or "\\", "." and ".." are
// not entered (and are logged), nor a directory the walk has seen already,
// nor directories more than WALK_DEPTH_MAX levels down: *levels_cut then receives the
// number of levels walked (else 0). A full cache stops it with FTP_FAILED
// and a message.
FtpResult walk_tree(Session& s, const char* directory, int* levels_cut = nullptr);
// Reads the current directory's listing again into its slot.
FtpResult reread_current_dir(Session& s);
// Whether s lists with the options of the settings (when its server takes
// options at all): the user's switch, unless the server refused them.
bool list_options_wanted(const Session& s);
// Receives the answer to a listing command (LIST, MLSD) into text, bounded
// by `max-listing-size`, after entering enter (when not empty) as
// retrieve_dir does.
FtpResult list_into(Session& s, std::string& text, const std::string& command,
                    const std::string& enter = std::string());


// What change_dir does with a target before it looks at the cache.
enum DirTargetAction : int {
  DT_PATH = 0,     // path is known: look it up, else CWD to it
  DT_PWD = 1,      // ask the server where it is
  DT_CWD_PWD = 2,  // send the target as it is, then ask where that led
};
struct DirTarget {
  int action = DT_PATH;
  std::string path;  // DT_PATH only: absolute and normalised
};
// entered: a directory has been entered since the site was set up;
// current: the current slot's path.
DirTarget dir_target(std::string_view target, bool entered, std::string_view current);

// The directory named in a PWD reply: the text between the first double
// quote (else single quote) and the next one, "\" turned into "/".
// Returns FTP_OK, or FTP_FAILED when the reply names none.
FtpResult dirname_from_reply(std::string_view reply, std::string& out);
