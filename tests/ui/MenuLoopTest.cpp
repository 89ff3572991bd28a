// The prompt loop shared by every menu screen: one table of scripted input
// against the output after the menu and the events raised.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "FakeMachine.h"
#include "ScriptedConsole.h"
#include "ui/CmdEnterInteraction.h"

namespace {

// ProbeMenu reads this while it sets up its parsers, as it only inherits constructors and has no
// parameter for the count. It must be set before runScreen is called.
int menuItems = 0;

// A menu of `menuItems` numbered items, then [U] and [E]. It prints only its
// menu, and marks the numbers that select nothing.
template <class Machine, class Interactor>
class ProbeMenu : public CmdEnterInteraction<Machine, Interactor> {
public:
    using CmdEnterInteraction<Machine, Interactor>::CmdEnterInteraction;
    void show() override { this->writeMenu(); }

protected:
    // Keys count from 1 and event indexes from 0, so with eleven items the last is typed as "11"
    // and raises "ItemSelected 10".
    void addCommands() override {
        for (int i = 0; i < menuItems; ++i) {
            this->parsers.addItem(Event::ItemSelected{static_cast<std::uint64_t>(i)}, std::to_string(i + 1),
                                  "item " + std::to_string(i + 1));
        }
        // The base class depends on the template parameters, so its members are found only through
        // this->. The update command raises the event logged as "Back".
        this->addCommand(this->updateListCmd);
        this->addCommand(this->exitCmd);
    }
    // The text ends in a single line end, so the next prompt follows at once. The loop's own
    // message for a wrong command is followed by a blank line.
    void onInvalidNumber() override { this->write("<no such item>\n"); }
};

using namespace std::string_literals;

// One scripted run. The input is a std::string because some cases contain NUL bytes, which a plain
// C string would end at.
struct MenuCase {
    const char* name;
    int items;
    std::string input;
    const char* output;  // what follows the menu
    std::vector<std::string> events;
    const char* unread;
};

// The expected outputs tell four refusals apart: a wrong command is followed by a blank line, a
// line over nine bytes gives the same message without one, an empty line gives no message, and an
// unmatched number goes to onInvalidNumber. In "1\0001" the octal escape takes three digits, so
// the text is 1, NUL, 1. Cases that reach the end of input raise no event, and "next" in the
// unread field shows that the loop stops reading once a line is accepted.
const MenuCase kCases[] = {
    {"lower-case command", 0, "e\nnext\n", "Enter: \n", {"Exit"}, "next\n"},
    {"upper-case command", 0, "E\n", "Enter: \n", {"Exit"}, ""},
    {"update command", 0, "u\n", "Enter: \n", {"Back"}, ""},
    {"command with extra letter", 0, "ex\ne\n", "Enter: A wrong command entered.\n\nEnter: \n", {"Exit"}, ""},
    {"blank before command", 0, " e\ne\n", "Enter: A wrong command entered.\n\nEnter: \n", {"Exit"}, ""},
    {"blank after command", 0, "e \ne\n", "Enter: A wrong command entered.\n\nEnter: \n", {"Exit"}, ""},
    {"nine characters are one line", 0, "abcdefghi\ne\n", "Enter: A wrong command entered.\n\nEnter: \n", {"Exit"}, ""},
    {"ten characters are too long", 0, "abcdefghie\ne\n", "Enter: A wrong command entered.\nEnter: \n", {"Exit"}, ""},
    {"a very long line is reported once",
     0,
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeee\nu\n",
     "Enter: A wrong command entered.\nEnter: \n",
     {"Back"},
     ""},
    {"empty line prompts again silently", 0, "\n\ne\n", "Enter: Enter: Enter: \n", {"Exit"}, ""},
    {"number on a menu without items", 0, "3\ne\n", "Enter: <no such item>\nEnter: \n", {"Exit"}, ""},
    {"first of eleven items", 11, "1\n", "Enter: \n", {"ItemSelected 0"}, ""},
    {"eleventh of eleven items", 11, "11\n", "Enter: \n", {"ItemSelected 10"}, ""},
    {"leading zero selects nothing",
     11,
     "011\n0\n12\ne\n",
     "Enter: <no such item>\nEnter: <no such item>\nEnter: <no such item>\nEnter: \n",
     {"Exit"},
     ""},
    {"number is never a command", 11, "-1\ne\n", "Enter: A wrong command entered.\n\nEnter: \n", {"Exit"}, ""},
    {"end of input", 0, "", "Enter: \n", {}, ""},
    {"end of input after wrong lines", 0, "x\n\n", "Enter: A wrong command entered.\n\nEnter: Enter: \n", {}, ""},
    {"end of input inside a long line", 0, "abcdefghijk", "Enter: A wrong command entered.\nEnter: \n", {}, ""},
    {"last line without line end", 0, "e", "Enter: \n", {"Exit"}, ""},
    // A NUL byte belongs to the line: it never cuts a command or a number short.
    {"NUL at the start", 0, "\0e\ne\n"s, "Enter: A wrong command entered.\n\nEnter: \n", {"Exit"}, ""},
    {"NUL in the middle", 0, "e\0junk\nu\n"s, "Enter: A wrong command entered.\n\nEnter: \n", {"Back"}, ""},
    {"NUL at the end", 0, "e\0\ne\n"s, "Enter: A wrong command entered.\n\nEnter: \n", {"Exit"}, ""},
    {"NUL alone", 0, "\0\ne\n"s, "Enter: A wrong command entered.\n\nEnter: \n", {"Exit"}, ""},
    {"number with NUL",
     11,
     "1\0\n1\0001\ne\n"s,
     "Enter: A wrong command entered.\n\nEnter: A wrong command entered.\n\nEnter: \n",
     {"Exit"},
     ""},
};

// GoogleTest finds this by argument type and prints the case name in its messages; it has to stay
// in the namespace of MenuCase to be found.
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class MenuLoop : public ::testing::TestWithParam<MenuCase> {};

// Builds the menu text expected for the case, so that the table need only list what comes after
// it. The unread input is compared too, which catches a loop that reads past the accepted line.
TEST_P(MenuLoop, AnswersEachLineAndRaisesOneEvent) {
    const MenuCase& c = GetParam();
    menuItems = c.items;
    FakeMachine machine;
    const Transcript t = runScreen<ProbeMenu>(machine, c.input);

    std::string menu;
    for (int i = 1; i <= c.items; ++i) menu += "[" + std::to_string(i) + "] item " + std::to_string(i) + "\n";
    // The blank line separates items from commands and appears only when there are items.
    if (c.items > 0) menu += "\n";
    menu += "Enter: [U] to update KelvoroMFA list\nEnter: [E] to exit\n\n\n";

    EXPECT_EQ(t.output, menu + c.output);
    EXPECT_EQ(machine.events, c.events);
    EXPECT_EQ(t.unread, c.unread);
}

// GoogleTest accepts only letters, digits and underscores here, so "lower-case command" becomes
// "lower_case_command". Names must also be unique: two that differ only in punctuation would
// clash.
std::string caseName(const ::testing::TestParamInfo<MenuCase>& info) {
    std::string name;
    // isalnum is undefined for negative values, which a plain char may hold; hence the cast.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Lines, MenuLoop, ::testing::ValuesIn(kCases), caseName);

}  // namespace
