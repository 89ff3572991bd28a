#include "commands/PinPrompt.h"

#include <cstdio>

#include "platform/Platform.h"

void guardSecretInput() {
    platform::protectProcessMemory();
    // NOLINTNEXTLINE(cert-err33-c): before any I/O on stdin, unbuffered mode needs no buffer and cannot fail
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

std::string unlockPrompt(std::uint64_t serialNumber) {
    return "Enter PIN of KelvoroMFA key " + std::to_string(serialNumber) + ": ";
}

PinLine promptPinLine(std::string_view text, std::istream& in, std::ostream& prompt, PinLineKind kind) {
    prompt << text << std::flush;
    PinLine line = readSecretLine(in, text, platform::PromptStream::Error, kind);
    prompt << '\n' << std::flush;
    return line;
}

bool promptPin(std::string_view text, std::istream& in, std::ostream& prompt, SecureString& pin) {
    pin = promptPinLine(text, in, prompt).pin;
    return !pin.empty();
}
