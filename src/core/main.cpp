/*
 * Entry point: answers the info options first, then runs the program.
 */
#include "core/command_line_info.h"
#include "core/startup.h"

int main(int argc, char** argv, char** envp) {
  answer_info_option(argc, argv);
  tarn_main(argc, argv, envp);
}
