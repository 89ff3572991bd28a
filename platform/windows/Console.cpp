// Windows implementation of the console part of the platform layer.
#include "platform/Platform.h"

#include <windows.h>

namespace platform {

// Only ENABLE_ECHO_INPUT is changed. When standard input is not a console the
// calls fail without effect, and their results are not looked at.
void setInputEcho(bool on) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    if (on) {
        mode |= ENABLE_ECHO_INPUT;
    } else {
        mode &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
    }
    SetConsoleMode(input, mode);
}

void ignoreBrokenPipe() {}

}  // namespace platform
