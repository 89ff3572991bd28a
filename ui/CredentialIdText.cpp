#include "ui/CredentialIdText.h"

#include "ui/HexDigits.h"

std::string fullCredentialId(const std::vector<unsigned char>& id) {
    std::string text;
    text.reserve(id.size() * 2);
    for (unsigned char byte : id) appendHexByte(text, byte);
    return text;
}

std::string shortCredentialId(const std::vector<unsigned char>& id) {
    std::string full = fullCredentialId(id);
    if (id.size() < 2) return full;
    return full.substr(0, 3) + "..." + full.substr(full.size() - 3);
}
