#include "commands/PinPrompt.h"

#include "ui/PinLine.h"

bool promptPin(std::string_view text, std::istream& in, std::ostream& prompt, SecureString& pin) {
    prompt << text << std::flush;
    pin = readSecretLine(in);
    prompt << '\n' << std::flush;
    return !pin.empty();
}
