// The PIN prompts on scripted input. Echo is not involved here: the scripted
// input is not a terminal (see PinEchoTest for that).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMachine.h"
#include "ScriptedConsole.h"
#include "ui/PinEnterInteraction.h"

namespace {

struct PinCase {
    const char* name;
    const char* input;
    const char* pin;
    const char* unread;
};

const PinCase kCases[] = {
    {"whole line", "1234\n", "1234", ""},
    {"first word of the line only", "1234 5678\ne\n", "1234", "e\n"},
    {"blank lines before the PIN are skipped", "\n  \n\t\n  4321\nu\n", "4321", "u\n"},
    {"tab ends the word", "ab\tcd\n", "ab", ""},
    {"long PIN", "0123456789abcdefghijklmnopqrstuvwxyz!\"#$%&'()*+,-./\n",
     "0123456789abcdefghijklmnopqrstuvwxyz!\"#$%&'()*+,-./", ""},
    {"end of input inside the word", "9876", "9876", ""},
    {"end of input gives an empty PIN", "\n\n", "", ""},
};

TEST(PinEntry, RaisesTheFirstWordAndMovesToTheNextLine) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        const Transcript t = runScreen<EnumPinEnterInteraction>(machine, c.input);
        EXPECT_EQ(t.output, "Enter device pin: \n");
        EXPECT_EQ(machine.events, std::vector<std::string>{"PinEntered"});
        ASSERT_EQ(machine.pins.size(), 1u);
        EXPECT_TRUE(machine.pins[0] == c.pin);
        EXPECT_EQ(t.unread, c.unread);
    }
}

TEST(PinEntry, DeletionPromptUsesItsOwnText) {
    FakeMachine machine;
    const Transcript t = runScreen<DeletePinEnterInteraction>(machine, "2468 \n");
    EXPECT_EQ(t.output, "Enter device PIN to confirm credential deletion: \n");
    ASSERT_EQ(machine.pins.size(), 1u);
    EXPECT_TRUE(machine.pins[0] == "2468");
}

TEST(PinEntry, StreamStaysUsableAfterEndOfInput) {
    FakeMachine machine;
    ScriptedConsole console("");
    EnumPinEnterInteraction<FakeMachine, ScriptedInteractor>(machine).run();
    EXPECT_FALSE(scriptIn.fail());
}

}  // namespace
