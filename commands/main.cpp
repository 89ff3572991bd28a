#include "commands/ProgramMain.h"

int main(int argc, char* argv[]) { return programMain(argc, argv); }
