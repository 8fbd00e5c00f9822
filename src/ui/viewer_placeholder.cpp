// Placeholder until the viewer exists: viewing shows nothing.
#include "ui/viewer.h"

void view_buffer(const char*, std::size_t, const char*) {}
