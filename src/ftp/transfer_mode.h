// The transfer type of the data connections: binary or ASCII.
#pragma once

struct Session;

int SetTransferMode(Session& s, int mode);
