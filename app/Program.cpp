#include "app/Program.h"

#include <iostream>

#include "app/Application.h"
#include "fido/FidoProvider.h"
#include "ui/StreamInteractor.h"

using Application = ApplicationMachine<StreamInteractor<std::cin, std::cout>, FidoProvider>;

int runProgram() {
    // The machine is built before the libraries are initialised and destroyed
    // after they are shut down.
    Application machine;
    FidoProvider provider;
    machine.start();  // the whole dialogue runs in here
    machine.stop();
    return 0;
}
