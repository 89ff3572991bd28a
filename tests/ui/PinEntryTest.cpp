// The PIN prompts on scripted input. Echo is not involved here: the scripted
// input is not a terminal (see PinEchoTest for that).
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "FakeMachine.h"
#include "ScriptedConsole.h"
#include "ui/PinEnterInteraction.h"

namespace {

using namespace std::string_literals;

struct PinCase {
    const char* name;
    std::string input;
    std::string pin;
    std::string unread;  // what is left for the next screen
};

// CTAP2 takes any characters in a PIN, blanks too: the PIN is the whole line
// but for its line end and the blanks (space, tab) at its two ends.
const PinCase kCases[] = {
    {"whole line", "1234\n", "1234", ""},
    {"blanks inside are kept, the next line is left", "my pin 42\ne\n", "my pin 42", "e\n"},
    {"tab inside is kept", "ab\tcd\n", "ab\tcd", ""},
    {"blanks at both ends are dropped", " \t a b c d\t \nu\n", "a b c d", "u\n"},
    {"CR LF line end", "1234\r\ne\n", "1234", "e\n"},
    {"CR LF line end after blanks", "12 34 \t\r\n", "12 34", ""},
    {"CR not before the LF is part of the PIN", "12\r34\n", "12\r34", ""},
    // Only the one CR of a CR LF line end goes; a CR is not a blank.
    {"CR before the line end's CR is part of the PIN", "12\r\r\ne\n", "12\r", "e\n"},
    {"CR at the start is part of the PIN", "\r12\n", "\r12", ""},
    {"CR before blanks at the end is part of the PIN", "12\r \t\n", "12\r", ""},
    {"CR at the end of input is part of the PIN", "12\r", "12\r", ""},
    {"other white space is part of the PIN", "\v1234\f\n", "\v1234\f", ""},
    {"blank lines before the PIN are skipped", "\n  \n\t\n\r\n \r\n  4321\nu\n", "4321", "u\n"},
    {"NUL byte is kept, to be refused before it reaches the key",
     "12\0"
     "34\ne\n"s,
     "12\0"
     "34"s,
     "e\n"},
    {"long PIN", "0123456789abcdefghijklmnopqrstuvwxyz !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ 0123456789\n",
     "0123456789abcdefghijklmnopqrstuvwxyz !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ 0123456789", ""},
    // The reader keeps 256 bytes of a line; the rest is read and thrown away.
    {"256 bytes are kept whole", std::string(256, 'p') + "\ne\n", std::string(256, 'p'), "e\n"},
    {"257 bytes keep their first 256", std::string(257, 'p') + "\ne\n", std::string(256, 'p'), "e\n"},
    {"a long line is thrown away up to its LF", "x" + std::string(100000, 'p') + "\r\ne\n", "x" + std::string(255, 'p'),
     "e\n"},
    {"blanks before the PIN are not kept", std::string(1000, ' ') + "4321\ne\n", "4321", "e\n"},
    // A line is cut only where the PIN goes on past 256 bytes, and is then
    // left as it was cut: trimming it could make it a short PIN not typed.
    {"blanks and the line end past 256 bytes are trimmed", "4321" + std::string(300, ' ') + "\t\r\ne\n", "4321", "e\n"},
    {"a PIN going on past 256 bytes is never cut to a short one", "4321" + std::string(300, ' ') + "x\ne\n",
     "4321" + std::string(252, ' '), "e\n"},
    {"a CR past 256 bytes that is not the line end's", "4321" + std::string(300, ' ') + "\r \ne\n",
     "4321" + std::string(252, ' '), "e\n"},
    {"a CR past 256 bytes at the end of input", "4321" + std::string(300, ' ') + "\r", "4321" + std::string(252, ' '),
     ""},
    {"a CR kept at 256 bytes with only blanks past it", std::string(255, 'p') + "\r  \r\ne\n",
     std::string(255, 'p') + "\r", "e\n"},
    {"end of input inside the line", "98 76 \t", "98 76", ""},
    {"end of input gives an empty PIN", "\n \n\t\r\n", "", ""},
    {"no input gives an empty PIN", "", "", ""},
};

template <template <class, class> class Screen>
void expectPinsOfEveryLine(const std::string& prompt) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        const Transcript t = runScreen<Screen>(machine, c.input);
        EXPECT_EQ(t.output, prompt + "\n");
        EXPECT_EQ(machine.events, std::vector<std::string>{"PinEntered"});
        ASSERT_EQ(machine.pins.size(), 1u);
        EXPECT_EQ(machine.pins[0].view(), c.pin);
        EXPECT_EQ(t.unread, c.unread);
    }
}

TEST(PinEntry, ListingPromptRaisesTheTrimmedLineAndMovesToTheNextLine) {
    expectPinsOfEveryLine<EnumPinEnterInteraction>("Enter device pin: ");
}

TEST(PinEntry, DeletionPromptRaisesTheTrimmedLineAndMovesToTheNextLine) {
    expectPinsOfEveryLine<DeletePinEnterInteraction>("Enter device PIN to confirm credential deletion: ");
}

// The commands' lines: an unlocking PIN as the dialogue's, but an empty line
// is the answer "no PIN"; a new PIN is the whole line but its line end.
struct KindCase {
    const char* name;
    PinLineKind kind;
    std::string input;
    std::string pin;
    bool blanksDropped;
    std::string unread;
};

const KindCase kKindCases[] = {
    {"dialogue: blanks dropped are told", PinLineKind::Unlock, " 12 34\t\n", "12 34", true, ""},
    {"dialogue: none dropped", PinLineKind::Unlock, "1234\r\n", "1234", false, ""},
    {"dialogue: a blank line skipped is not told", PinLineKind::Unlock, "  \n1234\n", "1234", false, ""},
    {"command: an empty line is no PIN", PinLineKind::UnlockOrNone, "\n1234\n", "", false, "1234\n"},
    {"command: blanks alone are no PIN", PinLineKind::UnlockOrNone, " \t \r\n1234\n", "", true, "1234\n"},
    {"command: blanks at the ends dropped", PinLineKind::UnlockOrNone, "  pass word \r\ne\n", "pass word", true, "e\n"},
    {"new: blanks at the ends kept", PinLineKind::New, " pass word \t\r\ne\n", " pass word \t", false, "e\n"},
    {"new: an empty line is no PIN", PinLineKind::New, "\r\n1234\n", "", false, "1234\n"},
    {"new: blanks alone are kept", PinLineKind::New, "  \n", "  ", false, ""},
    {"new: only the line end's CR goes", PinLineKind::New, "12\r\r\n", "12\r", false, ""},
    {"new: blanks past 256 bytes make the PIN longer than the room", PinLineKind::New,
     "4321" + std::string(300, ' ') + "\ne\n", "4321" + std::string(252, ' '), false, "e\n"},
    {"new: the end of input ends the PIN", PinLineKind::New, " 98 ", " 98 ", false, ""},
};

TEST(PinLineKinds, EachPromptTakesItsOwnPartOfTheLine) {
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        SecureString pin;
        EXPECT_EQ(readPinLine(in, pin, c.kind), c.blanksDropped);
        EXPECT_EQ(pin.view(), c.pin);
        EXPECT_EQ(in.fail(), c.pin.empty());
        in.clear();
        const std::string unread{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(unread, c.unread);
    }
}

TEST(PinEntry, StreamStaysUsableAfterEndOfInput) {
    FakeMachine machine;
    ScriptedConsole console("");
    EnumPinEnterInteraction<FakeMachine, ScriptedInteractor>(machine).run();
    EXPECT_FALSE(scriptIn.fail());
}

}  // namespace
