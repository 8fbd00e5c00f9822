// Placeholder until the remote panel's commands exist: nothing is handled
// here, so general_command sees every key.
#include "remote_ops/remote_command.h"

int remote_command(CommandCode) { return 0; }
