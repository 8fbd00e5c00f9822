// Where the program keeps its files; set once at start-up.
#pragma once
#include <string>

extern std::string user_dir;    // $HOME/.tarn
extern std::string system_dir;  // /usr/lib/tarn, /usr/local/lib/tarn or user_dir
