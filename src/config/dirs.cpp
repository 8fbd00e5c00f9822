/*
 * Defines the two directory paths declared in dirs.h; both start empty.
 */
#include "config/dirs.h"

std::string user_dir;
std::string system_dir;
