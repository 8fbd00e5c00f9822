// The transfer status screen shown while a transfer runs.
#pragma once

void draw_transfer_frame();
