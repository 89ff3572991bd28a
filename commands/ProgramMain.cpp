#include "commands/ProgramMain.h"

#include <iostream>

#include "app/Program.h"
#include "commands/CommandLine.h"
#include "commands/CommandTable.h"
#include "commands/PinPrompt.h"

int programMain(int argc, char* argv[]) {
    const ProgramRequest request = readCommandLine(argc, argv, std::cout, std::cerr);
    if (request.exitStatus) return *request.exitStatus;
    const CommandRow* command = commandRow(request.command);
    if (command == nullptr) return runProgram();
    // A command that reads a PIN or a confirmation from standard input.
    if (command->readsInput) guardSecretInput();
    return command->run(request, std::cin, std::cout, std::cerr);
}
