#include <windows.h>

#include <csignal>
#include <io.h>
#include <stdio.h>

#include "platform/Platform.h"

namespace platform {

namespace {

volatile LONG noted = 0;

BOOL WINAPI note(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    InterlockedExchange(&noted, SIGINT);
    return TRUE;
}

}  // namespace

bool errorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

InterruptWatch::InterruptWatch() {
    InterlockedExchange(&noted, 0);
    SetConsoleCtrlHandler(note, TRUE);
}

InterruptWatch::~InterruptWatch() { SetConsoleCtrlHandler(note, FALSE); }

int InterruptWatch::caught() const { return static_cast<int>(noted); }

}  // namespace platform
