// Commands sent together: several command lines in one packet, their
// replies read in order. Only where a server reads its commands one after
// another, as the protocol has it; one that loses track of them (a reply
// out of step, or none at all) is spoken to one command at a time for the
// rest of the session (`pipelining_refused`).
#pragma once

struct Session;
#include <string>
#include <vector>

#include "ftp/ftp_result.h"

// Reads the reply to line (a command with its line end), written earlier:
// FTP_OK with its class in *code (and the session's last reply); FTP_LOST
// when the connection went or the reply belongs to another command (the
// connection is then closed); FTP_ABORTED on Esc. sent_together: line went
// with others, and a reply out of step or none at all ends that.
FtpResult ReadReplyTo(Session& s, const std::string& line, int* code, bool sent_together);

// The replies to commands (without line ends), asked together in packets of
// a few dozen where the session allows it, else one at a time; a command
// that cannot go on one line is not sent. (*classes)[i] and (*replies)[i]
// are the class (0: no reply) and the last line of command i's reply.
// Returns FTP_OK, or FTP_ABORTED / the exchange's failure, with the
// commands not yet answered left at class 0.
FtpResult AskTogether(Session& s, const std::vector<std::string>& commands, std::vector<int>* classes,
                      std::vector<std::string>* replies);
