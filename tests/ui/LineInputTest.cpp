#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ui/LineInput.h"

namespace {

TEST(IsNumber, AcceptsOnlyNonEmptyDigitStrings) {
    const struct {
        const char* text;
        bool number;
    } cases[] = {
        {"0123", true}, {"7", true}, {"18446744073709551616", true}, {"", false},
        {"+7", false},  {" 7", false}, {"7 ", false},                {"1a", false},
        {"-1", false},  {"F", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isNumber(c.text), c.number) << '"' << c.text << '"';
}

struct LineCase {
    const char* input;
    bool accepted;
    const char* buffer;      // what the buffer of 10 holds afterwards
    const char* unread;      // the input left for the next read
};

TEST(ReadLine, AcceptsAtMostNineCharactersAndResumesOnTheNextLine) {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "input \"" << c.input << '"');
        std::istringstream in(c.input);
        char buffer[10] = "xxxxxxxxx";
        EXPECT_EQ(readLine(in, buffer, sizeof buffer), c.accepted);
        EXPECT_STREQ(buffer, c.buffer);
        std::string unread;
        std::getline(in, unread, '\0');
        EXPECT_EQ(unread, c.unread);
    }
}

TEST(ReadLine, ReportsEndOfInputOnEveryLaterRead) {
    std::istringstream in("e\n");
    char buffer[10];
    ASSERT_TRUE(readLine(in, buffer, sizeof buffer));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(readLine(in, buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "");
        EXPECT_TRUE(in.eof());
    }
}

}  // namespace
