// Transfer of one file between the current remote and local directories.
#pragma once
#include <string>

// Downloads the entry called name (exact comparison) of the current remote
// directory, logging the outcome. Returns an FtpResult.
int download_by_name(const std::string& name);
