/*
 * Checks the digit test and the bounded line reader that take typed input from a stream. The
 * reader hands back at most the given number of bytes and reports whether the line is usable;
 * whatever it returns, it leaves the stream at the start of the next line. An empty line and the
 * end of input both give false and an empty text, so a caller has to ask the stream which of the
 * two it was.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ui/LineInput.h"

namespace {

// Only the characters count, not the value: 18446744073709551616 is 2^64, one more than 64 bits
// can hold, and still passes. Signs and blanks do not.
TEST(IsNumber, AcceptsOnlyNonEmptyDigitStrings) {
    const struct {
        const char* text;
        bool number;
    } cases[] = {
        {"0123", true}, {"7", true},   {"18446744073709551616", true},
        {"", false},    {"+7", false}, {" 7", false},
        {"7 ", false},  {"1a", false}, {"-1", false},
        {"F", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isNumber(c.text), c.number) << '"' << c.text << '"';
}

using namespace std::string_literals;

struct LineCase {
    std::string input;
    bool accepted;
    std::string line;    // what the line holds afterwards
    std::string unread;  // the input left for the next read
};

// Shows a NUL byte as \0, so that a failing case can be read.
std::string visible(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\0' ? "\\0"s : std::string(1, c);
    return out;
}

// With a limit of nine, "1234567890" is refused, keeps "123456789" and drops the rest up to the
// line end, so the next read starts at "next". Nine bytes plus a NUL make ten and are refused too.
// A last line without a line end is accepted.
TEST(ReadLine, AcceptsAtMostNineBytesAndResumesOnTheNextLine) {
    const LineCase cases[] = {
        {"e\nnext\n", true, "e", "next\n"},
        {"123456789\nnext\n", true, "123456789", "next\n"},
        {"1234567890\nnext\n", false, "123456789", "next\n"},
        {"a line much longer than nine\nnext\n", false, "a line mu", "next\n"},
        {"\n\nnext\n", false, "", "\nnext\n"},
        {" e \n", true, " e ", ""},
        {"Ex\n", true, "Ex", ""},
        {"e", true, "e", ""},
        {"123456789", true, "123456789", ""},
        {"1234567890", false, "123456789", ""},
        {"", false, "", ""},
        // A NUL byte is kept like any other byte; it neither ends nor
        // shortens the line.
        {"e\0junk\nnext\n"s, true, "e\0junk"s, "next\n"},
        {"\0e\n"s, true, "\0e"s, ""},
        {"e\0\n"s, true, "e\0"s, ""},
        {"\0\n\n"s, true, "\0"s, "\n"},
        {"12345678\0\n"s, true, "12345678\0"s, ""},
        {"123456789\0\nnext\n"s, false, "123456789", "next\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "input \"" << visible(c.input) << '"');
        std::istringstream in(c.input);
        // The old content must be gone after every call, including those that return false.
        std::string line = "stale";
        EXPECT_EQ(readLine(in, line, 9), c.accepted);
        EXPECT_EQ(visible(line), visible(c.line));
        std::string unread;
        // With NUL as the delimiter, getline runs across line ends and collects all that is left;
        // no case leaves a NUL unread.
        std::getline(in, unread, '\0');
        EXPECT_EQ(unread, c.unread);
    }
}

TEST(ReadLine, ReportsEndOfInputOnEveryLaterRead) {
    std::istringstream in("e\n");
    std::string line;
    ASSERT_TRUE(readLine(in, line, 9));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(readLine(in, line, 9));
        EXPECT_EQ(line, "");
        // This flag tells the end of input from an empty line, which returns the same values.
        EXPECT_TRUE(in.eof());
    }
}

}  // namespace
