#include "transfer/transfer_screen.h"

// The transfer screen arrives with the transfer engine; until then there is
// no frame to draw.
void draw_transfer_frame() {}
