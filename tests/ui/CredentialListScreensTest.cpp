/*
 * Runs the credential screens on scripted input and compares the whole transcript and the events
 * raised. The two list screens print a numbered line per stored credential and then their
 * commands, and prompt until a line is accepted; they differ in how the ID is shown and in the
 * command for full IDs. Typed numbers start at 1, the index in the event at 0. The screen for an
 * empty list and the two ID formatters are checked on their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMachine.h"
#include "ScriptedConsole.h"
#include "ui/CredentialListScreens.h"

namespace {

const std::vector<unsigned char> kSixteenByteId = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                   0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// The second credential has empty names, which shows that the labels are printed even when nothing
// follows them. The credentials must be stored before the screen runs, as the list is built from
// them.
void storeTwoCredentials(FakeMachine& machine) {
    machine.credentials = std::vector<FakeCredential>{
        {kSixteenByteId, "example.com", "alice@example.com", "Alice Example"},
        {{0xAB, 0xCD, 0xEF, 0x01}, "login.example.org", "", ""},
    };
}

TEST(CredentialSelectionScreen, ListsShortIdsAndSelectsByNumber) {
    FakeMachine machine;
    storeTwoCredentials(machine);
    // 3 lies past the end and 0 before the start, so both are reported as invalid numbers. "B1" is
    // not a number and no command either. 2 is accepted and raises index 1.
    const Transcript t = runScreen<CredentialSelectionInteraction>(machine, "3\n0\nB1\n2\n");

    EXPECT_EQ(t.output, R"(Enter a number from the list of credentials to delete:

[1] RP ID: example.com; Username: alice@example.com; Display Name: Alice Example; Credential ID: 001...EFF
[2] RP ID: login.example.org; Username: ; Display Name: ; Credential ID: ABC...F01

Enter: [F] to display full credential ID values
Enter: [B] to get back to KelvoroMFA list
Enter: [E] to exit


Enter: Invalid credential number entered.

Enter: Invalid credential number entered.

Enter: A wrong command entered.

Enter: 
)");
    EXPECT_EQ(machine.events, std::vector<std::string>{"ItemSelected 1"});
}

TEST(CredentialSelectionScreen, CommandsRaiseTheirEvents) {
    const struct {
        const char* input;
        const char* event;
    } cases[] = {{"f\n", "ShowFullId"}, {"F\n", "ShowFullId"}, {"b\n", "Back"}, {"e\n", "Exit"}};
    // A fresh machine for each input makes the comparison prove that exactly one event was raised.
    for (const auto& c : cases) {
        FakeMachine machine;
        storeTwoCredentials(machine);
        runScreen<CredentialSelectionInteraction>(machine, c.input);
        EXPECT_EQ(machine.events, std::vector<std::string>{c.event}) << "input " << c.input;
    }
}

TEST(CredentialFullInformationScreen, ListsFullIdsAndHasNoFullIdCommand) {
    FakeMachine machine;
    storeTwoCredentials(machine);
    // "F" is a wrong command here, since this screen does not offer it. 9 has no item, and 1
    // raises index 0.
    const Transcript t = runScreen<CredentialFullInformationInteraction>(machine, "F\n9\n1\n");

    EXPECT_EQ(t.output, R"(Enter a number from the list of credentials to delete:

[1] RP ID: example.com; Username: alice@example.com; Display Name: Alice Example; Credential ID: 00112233445566778899AABBCCDDEEFF
[2] RP ID: login.example.org; Username: ; Display Name: ; Credential ID: ABCDEF01

Enter: [B] to get back to KelvoroMFA list
Enter: [E] to exit


Enter: A wrong command entered.

Enter: Invalid credential number entered.

Enter: 
)");
    EXPECT_EQ(machine.events, std::vector<std::string>{"ItemSelected 0"});
}

TEST(EmptyCredListScreen, OffersBackAndExitAndIgnoresNumbers) {
    FakeMachine machine;
    // With no items, the number 1 gets no message, only another prompt, hence the two prompts in a
    // row in the expected text. "F" is still reported as wrong.
    const Transcript t = runScreen<EmptyCredListInteraction>(machine, "1\nF\nb\n");

    EXPECT_EQ(t.output, R"(No credential detected on the selected device.

Enter: [B] to get back to KelvoroMFA list
Enter: [E] to exit


Enter: Enter: A wrong command entered.

Enter: 
)");
    EXPECT_EQ(machine.events, std::vector<std::string>{"Back"});
}

// The short form works on hex digits, not bytes: the first three, three dots, the last three. The
// two ends may overlap, as 0A1B gives "0A1...A1B". A single byte has only two digits and is shown
// in full, and an empty ID gives empty text in both forms.
TEST(CredentialIdText, FullFormIsUpperCaseHexAndShortFormKeepsBothEnds) {
    const struct {
        std::vector<unsigned char> id;
        const char* full;
        const char* shortForm;
    } cases[] = {
        {kSixteenByteId, "00112233445566778899AABBCCDDEEFF", "001...EFF"},
        {{0xab, 0xcd, 0xef}, "ABCDEF", "ABC...DEF"},
        {{0x0A, 0x1B}, "0A1B", "0A1...A1B"},
        {{0x0F}, "0F", "0F"},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fullCredentialId(c.id), c.full);
        EXPECT_EQ(shortCredentialId(c.id), c.shortForm) << "full form " << c.full;
    }
}

}  // namespace
