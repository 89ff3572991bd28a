#include "ui/CredentialIdText.h"

std::string fullCredentialId(const std::vector<unsigned char>& id) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(id.size() * 2);
    for (unsigned char byte : id) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string shortCredentialId(const std::vector<unsigned char>& id) {
    std::string full = fullCredentialId(id);
    if (id.size() < 2) return full;
    return full.substr(0, 3) + "..." + full.substr(full.size() - 3);
}
