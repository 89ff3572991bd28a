#include "app/ProgramMain.h"

#include <iostream>

#include "app/CommandLine.h"
#include "app/ListKeys.h"
#include "app/Program.h"

int programMain(int argc, char* argv[]) {
    const ProgramRequest request = readCommandLine(argc, argv, std::cout, std::cerr);
    if (request.exitStatus) return *request.exitStatus;
    if (request.listKeys) return listKeys(request.format, std::cout, std::cerr);
    return runProgram();
}
