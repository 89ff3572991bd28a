// Text from a key or a website on its way to the terminal: controls, the
// bidirectional ones among them, and bytes that are not UTF-8 become "\xHH",
// everything else is printed as it is.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "ui/HexDigits.h"
#include "ui/OutsideText.h"

namespace {

using namespace std::string_literals;

struct TextCase {
    const char* what;
    std::string text;
    std::string shown;
};

// Every byte as "\xHH", for messages that stay readable whatever the text holds.
std::string bytesOf(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        out += "\\x";
        appendHexByte(out, c);
    }
    return out;
}

const TextCase kUnchanged[] = {
    {"empty", "", ""},
    {"ASCII from blank to tilde", " !09AZaz~", " !09AZaz~"},
    {"2 bytes: U+00A0, the first after the C1 controls", "\xC2\xA0", "\xC2\xA0"},
    {"2 bytes: e acute, Cyrillic", "Ren\xC3\xA9 \xD0\x96", "Ren\xC3\xA9 \xD0\x96"},
    {"2 bytes: U+07FF", "\xDF\xBF", "\xDF\xBF"},
    {"3 bytes: U+0800", "\xE0\xA0\x80", "\xE0\xA0\x80"},
    {"3 bytes: euro sign, CJK", "\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC", "\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC"},
    {"3 bytes: U+D7FF, below the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
    {"3 bytes: U+E000, above the surrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
    {"3 bytes: U+FFFF", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
    {"4 bytes: U+10000", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
    {"4 bytes: emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"4 bytes: U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"a backslash, and an escape typed as text", R"(C:\ \x1B)", R"(C:\ \x1B)"},
    {"a domain user's name", R"(CORP\alice)", R"(CORP\alice)"},
    {"right-to-left text", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
     "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},
    // The neighbours of the bidirectional controls.
    {"U+2029 paragraph separator and U+202F narrow no-break space", "\xE2\x80\xA9\xE2\x80\xAF",
     "\xE2\x80\xA9\xE2\x80\xAF"},
    {"U+2065 and U+206A", "\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x81\xA5\xE2\x81\xAA"},
};

const TextCase kEscaped[] = {
    {"hostile display name", "Eve\x1B[2J\x07\r\n[9] RP ID: bank.example",
     R"(Eve\x1B[2J\x07\x0D\x0A[9] RP ID: bank.example)"},
    {"NUL", "a\0b"s, R"(a\x00b)"},
    {"tab and the last C0 control", "\t\x1F", R"(\x09\x1F)"},
    {"DEL", "\x7F", R"(\x7F)"},
    {"C1: U+0080", "\xC2\x80", R"(\xC2\x80)"},
    {"C1: NEL U+0085 between letters", "a\xC2\x85z", R"(a\xC2\x85z)"},
    {"C1: CSI U+009B", "\xC2\x9B", R"(\xC2\x9B)"},
    {"C1: U+009F", "\xC2\x9F", R"(\xC2\x9F)"},
    {"lone continuation bytes", "\x80\xBF", R"(\x80\xBF)"},
    {"overlong 2 bytes: C0 and C1 leads", "\xC0\xAF\xC1\xBF", R"(\xC0\xAF\xC1\xBF)"},
    {"overlong 3 bytes", "\xE0\x9F\xBF", R"(\xE0\x9F\xBF)"},
    {"overlong 4 bytes", "\xF0\x8F\xBF\xBF", R"(\xF0\x8F\xBF\xBF)"},
    {"surrogate U+D800", "\xED\xA0\x80", R"(\xED\xA0\x80)"},
    {"surrogate U+DFFF", "\xED\xBF\xBF", R"(\xED\xBF\xBF)"},
    {"U+110000, above the last code point", "\xF4\x90\x80\x80", R"(\xF4\x90\x80\x80)"},
    {"leads F5 to FF", "\xF5\x80\x80\x80\xFE\xFF", R"(\xF5\x80\x80\x80\xFE\xFF)"},
    {"truncated 2 bytes at the end", "ab\xC3", R"(ab\xC3)"},
    {"truncated 3 bytes at the end", "\xE2\x82", R"(\xE2\x82)"},
    {"truncated 4 bytes at the end", "\xF0\x9F\x98", R"(\xF0\x9F\x98)"},
    {"truncated sequence before ASCII",
     "\xE2\x82"
     "A",
     R"(\xE2\x82A)"},
    {"truncated sequence before a valid one", "\xE2\x82\xE2\x82\xAC",
     R"(\xE2\x82)"
     "\xE2\x82\xAC"},
    {"continuation replaced by a control", "\xC3\x1B", R"(\xC3\x1B)"},
    // A right-to-left override makes "alice\u202Emoc.elpmaxe" read as
    // "aliceexample.com" on the screen.
    {"bidi: right-to-left override U+202E", "alice\xE2\x80\xAEmoc.elpmaxe", R"(alice\xE2\x80\xAEmoc.elpmaxe)"},
    {"bidi: embeddings U+202A, U+202B and pop U+202C", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC",
     R"(\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC)"},
    {"bidi: left-to-right override U+202D", "\xE2\x80\xAD", R"(\xE2\x80\xAD)"},
    {"bidi: isolates U+2066 to U+2068 and pop U+2069", "w\xE2\x81\xA6x\xE2\x81\xA7y\xE2\x81\xA8z\xE2\x81\xA9",
     R"(w\xE2\x81\xA6x\xE2\x81\xA7y\xE2\x81\xA8z\xE2\x81\xA9)"},
};

TEST(OutsideText, PrintsValidUtf8AsItIs) {
    for (const auto& c : kUnchanged) {
        EXPECT_EQ(outsideText(c.text), c.shown) << c.what << ": " << bytesOf(c.text);
    }
}

TEST(OutsideText, EscapesControlsAndEveryByteThatIsNotUtf8) {
    for (const auto& c : kEscaped) {
        EXPECT_EQ(outsideText(c.text), c.shown) << c.what << ": " << bytesOf(c.text);
    }
}

// Reads "\xHH" back as its byte; every other byte stands for itself.
std::string unescaped(const std::string& shown) {
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += shown[i];
        }
    }
    return out;
}

// Nothing is lost: the shown text reads back to the bytes (a text as short as
// two bytes cannot hold a backslash that looks like an escape); and no C0
// control, DEL or C1 control ever reaches the terminal. Checked for every pair
// of bytes.
TEST(OutsideText, CanBeReadBackAndHoldsNoControl) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const std::string text{static_cast<char>(a), static_cast<char>(b)};
            const std::string shown = outsideText(text);
            ASSERT_EQ(unescaped(shown), text) << bytesOf(text);
            for (unsigned char c : shown) ASSERT_TRUE(c >= 0x20 && c != 0x7F) << bytesOf(text);
            const auto c2 = shown.find('\xC2');
            if (c2 != std::string::npos) {
                ASSERT_GE(static_cast<unsigned char>(shown[c2 + 1]), 0xA0) << bytesOf(text);
            }
        }
    }
}

// No bidirectional control reaches the terminal, and every other character
// of U+2000 to U+207F is printed as it is; checked for each of them.
TEST(OutsideText, NoBidirectionalControlReachesTheTerminal) {
    for (int second = 0x80; second <= 0x81; ++second) {
        for (int third = 0x80; third <= 0xBF; ++third) {
            const std::string text{'\xE2', static_cast<char>(second), static_cast<char>(third)};
            const int codePoint = 0x2000 | ((second & 0x3F) << 6) | (third & 0x3F);
            const bool bidi =
                (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
            EXPECT_EQ(outsideText(text), bidi ? bytesOf(text) : text) << bytesOf(text);
        }
    }
}

}  // namespace
