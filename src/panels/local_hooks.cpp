/*
 * Pointers to the upload hooks, both null until code sets them.
 */
#include "panels/local_command.h"

void (*local_upload_hook)() = nullptr;
void (*local_tree_upload_hook)() = nullptr;
