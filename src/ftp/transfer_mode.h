// The transfer type of the data connections: binary or ASCII.
#pragma once

int SetTransferMode(int mode);
