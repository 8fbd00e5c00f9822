// Placeholder until the local directory is read: the panel stays empty.
#include "panels/local_dir.h"

LocalDir local_dir;

void read_local_dir(const char*) {}
void change_local_dir(const char*) {}
