#include "panels/local_command.h"

void (*local_upload_hook)() = nullptr;
