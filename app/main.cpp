#include <iostream>

#include "app/CommandLine.h"
#include "app/Program.h"

int main(int argc, char* argv[]) {
    if (const auto status = handleCommandLine(argc, argv, std::cout, std::cerr)) return *status;
    return runProgram();
}
