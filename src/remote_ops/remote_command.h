// The command handler of the remote panel.
#pragma once
#include "config/command_ids.h"

// Runs command while the remote panel is shown: 1 when handled, 0 to pass it
// on to general_command.
int remote_command(CommandCode command);
