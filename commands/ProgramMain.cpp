#include "commands/ProgramMain.h"

#include <iostream>

#include "app/Program.h"
#include "commands/ChangePin.h"
#include "commands/CommandLine.h"
#include "commands/DeleteCredential.h"
#include "commands/ListCredentials.h"
#include "commands/ListKeys.h"
#include "commands/PinPrompt.h"
#include "commands/Reset.h"
#include "commands/SetPin.h"

int programMain(int argc, char* argv[]) {
    const ProgramRequest request = readCommandLine(argc, argv, std::cout, std::cerr);
    if (request.exitStatus) return *request.exitStatus;
    switch (request.command) {
        case Command::Dialogue: return runProgram();
        case Command::ListKeys: return listKeys(request.format, std::cout, std::cerr);
        default: break;
    }
    // The commands below read a PIN or a confirmation from standard input.
    guardSecretInput();
    switch (request.command) {
        case Command::ListCredentials: return listCredentials(request, std::cin, std::cout, std::cerr);
        case Command::DeleteCredential: return deleteCredential(request, std::cin, std::cout, std::cerr);
        case Command::SetPin: return setPin(request, std::cin, std::cout, std::cerr);
        case Command::ChangePin: return changePin(request, std::cin, std::cout, std::cerr);
        case Command::Reset: return resetKey(request, std::cin, std::cout, std::cerr);
        case Command::Dialogue:
        case Command::ListKeys: break;
    }
    return 0;
}
