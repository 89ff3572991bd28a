#include "commands/PinPrompt.h"

#include <cstdio>

#include "platform/Platform.h"
#include "ui/PinLine.h"

void guardSecretInput() {
    platform::protectProcessMemory();
    // NOLINTNEXTLINE(cert-err33-c): before any I/O on stdin, unbuffered mode needs no buffer and cannot fail
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

std::string unlockPrompt(std::uint64_t serialNumber) {
    return "Enter PIN of KelvoroMFA key " + std::to_string(serialNumber) + ": ";
}

bool promptPin(std::string_view text, std::istream& in, std::ostream& prompt, SecureString& pin) {
    prompt << text << std::flush;
    pin = readSecretLine(in);
    prompt << '\n' << std::flush;
    return !pin.empty();
}
