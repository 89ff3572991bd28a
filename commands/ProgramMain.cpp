#include "commands/ProgramMain.h"

#include <iostream>

#include "app/Program.h"
#include "commands/CommandLine.h"
#include "commands/CommandTable.h"
#include "commands/PinPrompt.h"
#include "platform/Platform.h"

int programMain(int argc, char* argv[]) {
    // With arguments the program gives one answer (a command, --help,
    // --version, a usage error): a reader of it that has gone
    // (--list-keys | head -1) makes the write fail, and the program ends with
    // its status for that rather than by the signal. The dialogue (no
    // arguments) is left as it was.
    if (argc > 1) platform::ignoreBrokenPipe();
    const ProgramRequest request = readCommandLine(argc, argv, std::cout, std::cerr);
    if (request.exitStatus) return *request.exitStatus;
    const CommandRow* command = commandRow(request.command);
    if (command == nullptr) return runProgram();
    // A command that reads a PIN or a confirmation from standard input.
    if (command->readsInput) guardSecretInput();
    return command->run(request, std::cin, std::cout, std::cerr);
}
