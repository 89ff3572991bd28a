#pragma once
// Bytes written as hexadecimal digits, in capitals, as the screens show them.
#include <string>

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Appends the byte's two digits, the high one first.
inline void appendHexByte(std::string& text, unsigned char byte) {
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
}
