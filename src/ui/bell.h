// Sound signals built from tones of the screen layer.
#pragma once

// 1 question about an existing local file, 2 transfers or a tree walk done,
// 3 login completed, 4 refusal. Any other kind plays nothing.
void ring_bell(int kind);
