// Path helpers. All paths use "/" as separator.
#pragma once
#include <string>
#include <string_view>

void path_join(std::string& path, std::string_view name);
void normalize_path(std::string& path);
int make_dirs(std::string path);  // 0 when all exist or were made, 1 on failure
std::string temp_name();          // a free temporary file name (not created)
