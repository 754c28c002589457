/*
 * Hands the command line to RunVornGui and returns its exit code.
 */
#include "app/ui/VornGuiApp.h"

int main(int argc, char** argv) { return vorn::RunVornGui(argc, argv); }
