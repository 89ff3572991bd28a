#include "commands/ProgramMain.h"

#include <iostream>

#include "app/Program.h"
#include "commands/CommandLine.h"
#include "commands/ListKeys.h"

int programMain(int argc, char* argv[]) {
    const ProgramRequest request = readCommandLine(argc, argv, std::cout, std::cerr);
    if (request.exitStatus) return *request.exitStatus;
    switch (request.command) {
        case Command::Dialogue: break;
        case Command::ListKeys: return listKeys(request.format, std::cout, std::cerr);
        case Command::ListCredentials:
        case Command::DeleteCredential:
        case Command::SetPin:
        case Command::ChangePin:
        case Command::Reset: std::cerr << "kelvoro-credman: not built yet\n"; return 1;
    }
    return runProgram();
}
