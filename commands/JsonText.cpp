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
    // ensure_ascii escapes every non-ASCII character and the controls below
    // 0x20; DEL is ASCII to it, and can only stand inside a string value.
    const std::string dumped = document.dump(2, ' ', true);
    std::string out;
    out.reserve(dumped.size() + 1);
    for (const char c : dumped) {
        if (c == '\x7F') {
            out += "\\u007f";
        } else {
            out += c;
        }
    }
    return out + "\n";
}
