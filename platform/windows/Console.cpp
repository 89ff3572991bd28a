// Windows implementation of the console part of the platform layer.
#include "platform/Platform.h"

#include <windows.h>

namespace platform {

// Only ENABLE_ECHO_INPUT is changed; switching it off also throws away the
// console input not yet read. When standard input is not a console the
// calls fail without effect, and their results are not looked at.
void setInputEcho(bool on) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    if (on) {
        mode |= ENABLE_ECHO_INPUT;
    } else {
        mode &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
        FlushConsoleInputBuffer(input);  // what was typed ahead of the prompt
    }
    SetConsoleMode(input, mode);
}

// A Windows console has no job control: the process is never stopped at the
// prompt, so the prompt is never written again.
void setPromptToRedraw(std::string_view, PromptStream) {}

std::uint32_t promptRedraws() { return 0; }

void ignoreBrokenPipe() {}

std::optional<std::size_t> outputColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns <= 0) return std::nullopt;
    return static_cast<std::size_t>(columns);
}

}  // namespace platform
