#include "core/startup.h"

int main(int argc, char** argv, char** envp) { tarn_main(argc, argv, envp); }
