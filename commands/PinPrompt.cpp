#include "commands/PinPrompt.h"

#include <cstdio>

#include "platform/Platform.h"
#include "secret/NfcText.h"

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

std::string wrongPinHints(const PinLine& line) {
    std::string hints;
    const std::optional<NfcText> nfc = toNfc(line.pin.view());
    if (nfc && nfc->text != line.pin) {
        hints +=
            " The PIN was sent in Unicode Normalization Form C, as CTAP 2.1 asks; a PIN that another program set "
            "in a decomposed form (an accent as a letter and a combining mark) is not that PIN.";
    }
    if (line.blanksDropped) {
        hints +=
            " The blanks at the ends of the line were dropped; a PIN that another program set with blanks at its "
            "ends cannot be typed here.";
    }
    return hints;
}

bool promptPin(std::string_view text, std::istream& in, std::ostream& prompt, SecureString& pin) {
    pin = promptPinLine(text, in, prompt).pin;
    return !pin.empty();
}
