/*
 * Checks single command parsers and sets of them against a recording machine. A parser is built
 * from a key and a description, which give its menu line and decide which typed lines it accepts;
 * on acceptance it raises the event it was built with. A set takes items and commands, hands a
 * typed line to one of the two groups, and joins their menu lines into the menu text. The machine
 * logs events as words, so a test can compare both the returned flag and what was raised.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMachine.h"
#include "ui/CmdParser.h"
#include "ui/CmdParserSet.h"

namespace {

using Parser = MatchCmdParser<FakeMachine, Event::Exit>;

// The key "Try" puts only its T in brackets and runs on as "[T]ry", while "12" stays whole as
// "[12]". An empty description leaves no trailing blank.
TEST(MatchCmdParser, LabelsNumbersWholeAndWordsByTheirFirstCharacter) {
    FakeMachine machine;
    const struct {
        const char* key;
        const char* description;
        const char* menuLine;
    } cases[] = {
        {"1", "first", "[1] first"},
        {"12", "twelfth", "[12] twelfth"},
        {"F", "to display", "[F] to display"},
        {"Try", "again", "[T]ry again"},
        {"E", "", "[E]"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parser(machine, {}, c.key, c.description).menuLine(), c.menuLine) << "key " << c.key;
    }
}

// A word key accepts its first letter or the whole word, so "Try" takes "t" and "TRY" but not
// "tr". A number key must match in full: "12" refuses both "1" and "012". Blanks are not trimmed.
TEST(MatchCmdParser, MatchesIgnoringCaseAndRaisesItsEventOnlyOnAMatch) {
    const struct {
        const char* key;
        const char* line;
        bool matches;
    } cases[] = {
        {"E", "e", true},   {"E", "E", true},   {"e", "E", true},     {"E", "ex", false},   {"E", " e", false},
        {"E", "e ", false}, {"E", "", false},   {"Try", "t", true},   {"Try", "TRY", true}, {"Try", "tr", false},
        {"12", "1", false}, {"12", "12", true}, {"12", "012", false}, {"1", "1", true},     {"", "", true},
    };
    for (const auto& c : cases) {
        // The log only grows, so each case needs its own machine.
        FakeMachine machine;
        Parser parser(machine, {}, c.key, "");
        EXPECT_EQ(parser.parse(c.line), c.matches) << "key \"" << c.key << "\", line \"" << c.line << '"';
        EXPECT_EQ(machine.events, c.matches ? std::vector<std::string>{"Exit"} : std::vector<std::string>{});
    }
}

TEST(CmdParserSet, OffersNumbersToItemsAndEverythingElseToCommands) {
    FakeMachine machine;
    CmdParserSet<FakeMachine> set(machine);
    set.addItem(Event::ItemSelected{0}, "1", "one");
    // A command whose key is a number is never reached, nor an item by a letter.
    set.addCommand(Event::Back{}, "2", "numbered command");
    set.addItem(Event::ItemSelected{1}, "x", "lettered item");
    set.addCommand(Event::Exit{}, "E", "to exit");

    // "1" is a number and meets the item "1". "2" is a number too, so the command keyed "2" is not
    // asked; "x" goes to the commands, where only "E" could match by letter. Both return false and
    // leave no event.
    EXPECT_TRUE(set.parse("1"));
    EXPECT_FALSE(set.parse("2"));
    EXPECT_FALSE(set.parse("x"));
    EXPECT_TRUE(set.parse("e"));
    EXPECT_EQ(machine.events, (std::vector<std::string>{"ItemSelected 0", "Exit"}));
}

TEST(CmdParserSet, FirstAcceptingParserWins) {
    FakeMachine machine;
    CmdParserSet<FakeMachine> set(machine);
    set.addCommand(Event::Back{}, "Back", "");
    set.addCommand(Event::Exit{}, "Bye", "");
    // "b" fits both keys, and the one added first takes it. "bye" is refused by "Back" and falls
    // through to the second command.
    EXPECT_TRUE(set.parse("b"));
    EXPECT_TRUE(set.parse("bye"));
    EXPECT_EQ(machine.events, (std::vector<std::string>{"Back", "Exit"}));
}

TEST(CmdParserSet, MenuTextSeparatesItemsFromCommandsAndEndsInTwoBlankLines) {
    FakeMachine machine;
    CmdParserSet<FakeMachine> withItems(machine);
    withItems.addItem(Event::ItemSelected{0}, "1", "first");
    withItems.addItem(Event::ItemSelected{1}, "2", "second");
    withItems.addCommand(Event::Back{}, "B", "to get back to KelvoroMFA list");
    withItems.addCommand(Event::Exit{}, "E", "to exit");
    EXPECT_EQ(withItems.menuText(), R"([1] first
[2] second

Enter: [B] to get back to KelvoroMFA list
Enter: [E] to exit


)");

    // Without items the blank separator line is dropped as well; the two closing blank lines stay,
    // even for the empty set below.
    CmdParserSet<FakeMachine> commandsOnly(machine);
    commandsOnly.addCommand(Event::Exit{}, "E", "to exit");
    EXPECT_EQ(commandsOnly.menuText(), "Enter: [E] to exit\n\n\n");

    CmdParserSet<FakeMachine> empty(machine);
    EXPECT_EQ(empty.menuText(), "\n\n");
}

}  // namespace
