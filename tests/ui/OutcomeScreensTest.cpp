/*
 * Runs the screens shown after a PIN attempt or a deletion, and checks their message, menu and
 * raised event. The retry screen finds the selected device through the machine's shared data and
 * reads its counter, which may fail; the others print a fixed text or one passed in. A number
 * typed on these menus is passed over without a message. The header for the selected device is
 * written directly to a console, with no prompt loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMachine.h"
#include "ScriptedConsole.h"
#include "ui/OutcomeScreens.h"

namespace {

// The literal starts with a line end, which gives the blank line between the message and the menu.
const char kRetryMenu[] = R"(
Enter: [T] to try again
Enter: [B] to get back to KelvoroMFA list
Enter: [E] to exit


)";

// The first key has 8 attempts and is not the selected one, so a screen that read the wrong device
// would show 8. With unplugged set, reading the counter throws Fido::HidException.
FakeMachine machineWithSelectedKey(std::int32_t retries, bool unplugged = false) {
    FakeMachine machine;
    FakeDevice other;
    other.retries = 8;
    FakeDevice selected;
    selected.serialNumber = 305419896;
    selected.retries = retries;
    selected.unplugged = unplugged;
    machine.devices = std::vector<FakeDevice>{other, selected};
    machine.selectedDevice = 1;
    return machine;
}

// The plural starts at 2; 0 is worded like 1, as "0 attempt left".
TEST(RetryScreen, CountsTheSelectedKeysAttemptsInSingularOrPlural) {
    const struct {
        std::int32_t retries;
        const char* line;
    } cases[] = {
        {3, "Incorrect PIN! 3 attempts left.\n"},
        {2, "Incorrect PIN! 2 attempts left.\n"},
        {1, "Incorrect PIN! 1 attempt left.\n"},
        {0, "Incorrect PIN! 0 attempt left.\n"},
    };
    for (const auto& c : cases) {
        FakeMachine machine = machineWithSelectedKey(c.retries);
        const Transcript t = runScreen<RetryInteraction>(machine, "t\n");
        EXPECT_EQ(t.output, std::string(c.line) + kRetryMenu + "Enter: \n");
        EXPECT_EQ(machine.events, std::vector<std::string>{"TriedAgain"});
    }
}

TEST(RetryScreen, UnreadableCounterStillOffersTheMenu) {
    // The device holds 3 attempts, but reading them throws. The screen must absorb the exception,
    // leave out the count and still prompt.
    FakeMachine machine = machineWithSelectedKey(3, true);
    const Transcript t = runScreen<RetryInteraction>(machine, "2\nb\n");
    EXPECT_EQ(t.output, std::string("Incorrect PIN!\n") + kRetryMenu + "Enter: Enter: \n");
    EXPECT_EQ(machine.events, std::vector<std::string>{"Back"});
}

TEST(PinFailedScreen, ShowsTheMessageAndOffersBackAndExit) {
    FakeMachine machine;
    const std::string message =
        "An incorrect PIN was entered 3 times in a row. To continue, reconnect your device and start from the "
        "beginning.";
    // The message is handed on to the screen. "t" is a wrong command, because no retry is offered
    // here; 1 only brings another prompt, and "e" ends the loop.
    const Transcript t = runScreen<PinFailedInteraction>(machine, "t\n1\ne\n", message);
    EXPECT_EQ(
        t.output,
        R"(An incorrect PIN was entered 3 times in a row. To continue, reconnect your device and start from the beginning.

Enter: [B] to get back to KelvoroMFA list
Enter: [E] to exit


Enter: A wrong command entered.

Enter: Enter: 
)");
    EXPECT_EQ(machine.events, std::vector<std::string>{"Exit"});
}

TEST(DeleteCredentialReportScreen, ConfirmsTheDeletionAndLeadsBackToTheCredentials) {
    FakeMachine machine;
    // "a" raises CredentialDeleted, not Back: only this event stands for the way to the credential
    // list, while "B" leads to the device list.
    const Transcript t = runScreen<DeleteCredentialReportInteraction>(machine, "a\n");
    EXPECT_EQ(t.output, R"(The selected credential was deleted successfully.

Enter: [A] to get back to the list of credentials
Enter: [B] to get back to KelvoroMFA list
Enter: [E] to exit


Enter: 
)");
    EXPECT_EQ(machine.events, std::vector<std::string>{"CredentialDeleted"});
}

TEST(SelectedDeviceHeader, NamesTheKeyBySerialNumberAndAddsAFailedStatus) {
    FakeDevice device;
    // The largest unsigned 64-bit value; printed as a signed number it would come out as -1.
    device.serialNumber = 18446744073709551615u;
    const struct {
        std::int32_t status;  // -1: the key was checked successfully
        const char* text;
    } cases[] = {
        {-1, "Selected Device: 18446744073709551615\n\n"},
        {PinNotSet, "Selected Device: 18446744073709551615; PIN not set\n\n"},
        {PinBlocked, "Selected Device: 18446744073709551615; PIN blocked\n\n"},
        {9, "Selected Device: 18446744073709551615; \n\n"},
    };
    // Status 9 has no text, yet the "; " in front of it is still written. The console is new for
    // each case, so its transcript holds just one header.
    for (const auto& c : cases) {
        ScriptedConsole console("");
        // A negative value stands for the call without a status, which writes the serial number
        // alone.
        if (c.status < 0) {
            writeSelectedDeviceHeader<ScriptedInteractor>(device);
        } else {
            writeSelectedDeviceHeader<ScriptedInteractor>(device, c.status);
        }
        EXPECT_EQ(console.transcript().output, c.text);
    }
}

}  // namespace
