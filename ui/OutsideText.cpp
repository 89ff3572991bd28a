#include "ui/OutsideText.h"

#include <cstddef>

#include "ui/HexDigits.h"

namespace {

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The length of the valid UTF-8 sequence at the start of text, or 0 when the
// first byte does not begin one. The ranges of the second byte are those of
// RFC 3629, section 4: they exclude overlong forms (E0 80-9F, F0 80-8F),
// surrogates (ED A0-BF) and code points above U+10FFFF (F4 90-BF, F5-FF).
std::size_t sequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead <= 0x7F) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;  // a continuation byte, C0, C1 or F5 to FF
    }
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byte(i))) return 0;
    }
    return length;
}

// Whether the sequence of `length` bytes at the start of text is one of the
// bidirectional controls that open or close an embedding, override or
// isolate: U+202A to U+202E and U+2066 to U+2069.
bool isBidiControl(std::string_view text, std::size_t length) {
    if (length != 3 || static_cast<unsigned char>(text[0]) != 0xE2) return false;
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

void appendEscaped(std::string& out, unsigned char byte) {
    out += "\\x";
    appendHexByte(out, byte);
}

}  // namespace

std::string outsideText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = sequenceLength(text.substr(i));
        const bool escapedByte = lead < 0x20 || lead == 0x7F;
        const bool c1Control = length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (length == 0 || escapedByte) {
            appendEscaped(out, lead);
            ++i;
        } else if (c1Control || isBidiControl(text.substr(i), length)) {
            for (std::size_t k = 0; k < length; ++k) appendEscaped(out, static_cast<unsigned char>(text[i + k]));
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string invalidUtf8Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = sequenceLength(text.substr(i));
        if (length == 0) {
            appendEscaped(out, static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = sequenceLength(text.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}
