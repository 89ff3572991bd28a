#include "commands/JsonText.h"

#include "ui/HexDigits.h"
#include "ui/OutsideText.h"

Json jsonText(std::string_view text) { return invalidUtf8Escaped(text); }

std::string hexText(std::string_view bytes) {
    std::string hex;
    for (const char byte : bytes) appendHexByte(hex, static_cast<unsigned char>(byte));
    return hex;
}

std::string jsonDocument(const Json& document) {
    // ensure_ascii writes every character from DEL (0x7F) up, and every
    // control below 0x20, as a \u escape: the document is printable ASCII.
    return document.dump(2, ' ', true) + "\n";
}
