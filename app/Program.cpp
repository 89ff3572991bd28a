#include "app/Program.h"

#include <cstdio>
#include <iostream>

#include "app/Application.h"
#include "fido/FidoProvider.h"
#include "platform/Platform.h"
#include "ui/StreamInteractor.h"

using Application = ApplicationMachine<StreamInteractor<std::cin, std::cout>, FidoProvider>;

int runProgram() {
    // Before anything is read: the PIN's memory cannot be copied out of the
    // process, and standard input is read without the C library's buffer,
    // which would keep a whole line, the PIN's included, after it was used.
    platform::protectProcessMemory();
    // NOLINTNEXTLINE(cert-err33-c): before any I/O on stdin, unbuffered mode needs no buffer and cannot fail
    std::setvbuf(stdin, nullptr, _IONBF, 0);

    // The machine is built before the libraries are initialised and destroyed
    // after they are shut down.
    Application machine;
    FidoProvider provider;
    machine.start();  // the whole dialogue runs in here
    machine.stop();
    return 0;
}
