/*
 * Runs the device list screens on scripted input and compares the transcript and the events. The
 * selection screen asks each device for its status, prints one numbered line per device and
 * prompts until a line is accepted; the empty screen offers only the commands. A typed number n
 * raises index n - 1, and the update command is logged as "Back". The status texts and the closing
 * notice are checked without running a screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMachine.h"
#include "ScriptedConsole.h"
#include "ui/DeviceListScreens.h"

namespace {

// Each call creates a new status counter; copies of the returned device share it.
FakeDevice key(std::string name, std::uint64_t firmware, std::uint64_t serial, DeviceStatus status) {
    FakeDevice device;
    device.productName = std::move(name);
    device.firmwareVersion = firmware;
    device.serialNumber = serial;
    device.status = status;
    return device;
}

TEST(DeviceSelectionScreen, ListsEveryKeyWithItsStatusAndSelectsByNumber) {
    FakeMachine machine;
    // 4294967301 is 2^32 + 5, so a serial number cut to 32 bits would print as 5. The second key
    // shows that an empty name and zeros are printed as they are.
    machine.devices = std::vector<FakeDevice>{key("KelvoroMFA Key 2", 1283, 4294967301u, Ok), key("", 0, 0, PinNotSet)};
    const Transcript t = runScreen<DeviceSelectionInteraction>(machine, "0\n3\nx\n2\n");

    EXPECT_EQ(t.output, R"(Enter a number to select device from connected KelvoroMFA list:

[1] Name: KelvoroMFA Key 2; Firmware version: 1283; Serial number: 4294967301; Ok
[2] Name: ; Firmware version: 0; Serial number: 0; PIN not set

Enter: [U] to update KelvoroMFA list
Enter: [E] to exit


Enter: Invalid device number entered.

Enter: Invalid device number entered.

Enter: A wrong command entered.

Enter: 
)");
    EXPECT_EQ(machine.events, std::vector<std::string>{"ItemSelected 1"});
    // The counter is shared between copies, so it also counts checks made on a copy of the device.
    // It must be 1 although the screen prompts four times: the status is read once for the list,
    // not again after a wrong line.
    for (const FakeDevice& device : *machine.devices) EXPECT_EQ(*device.statusChecks, 1);
}

TEST(DeviceSelectionScreen, ShowsTheTextOfEveryStatus) {
    FakeMachine machine;
    machine.devices =
        std::vector<FakeDevice>{key("A", 1, 1, PinBlocked), key("B", 2, 2, NotSupported), key("C", 3, 3, UnknownError)};
    const Transcript t = runScreen<DeviceSelectionInteraction>(machine, "E\n");

    EXPECT_EQ(t.output, R"(Enter a number to select device from connected KelvoroMFA list:

[1] Name: A; Firmware version: 1; Serial number: 1; PIN blocked
[2] Name: B; Firmware version: 2; Serial number: 2; Not supported
[3] Name: C; Firmware version: 3; Serial number: 3; Unknown error

Enter: [U] to update KelvoroMFA list
Enter: [E] to exit


Enter: 
)");
    EXPECT_EQ(machine.events, std::vector<std::string>{"Exit"});
}

TEST(DeviceSelectionScreen, TenthKeyIsSelectedByTenNotByZeroTen) {
    FakeMachine machine;
    // All ten are copies of one key and share a single status counter, so this test could not
    // count checks per device.
    machine.devices = std::vector<FakeDevice>(10, key("K", 1, 1, Ok));
    // Numbers are compared as text: "010" is not the key "10" and is reported as invalid, then
    // "10" raises index 9.
    const Transcript t = runScreen<DeviceSelectionInteraction>(machine, "010\n10\n");

    const std::string tail = "Enter: Invalid device number entered.\n\nEnter: \n";
    // The sizes are unsigned: with an output shorter than the tail, the subtraction below would
    // wrap around and substr would throw. ASSERT stops the test before that.
    ASSERT_GE(t.output.size(), tail.size());
    EXPECT_EQ(t.output.substr(t.output.size() - tail.size()), tail);
    EXPECT_EQ(machine.events, std::vector<std::string>{"ItemSelected 9"});
}

TEST(EmptyDeviceListScreen, OffersUpdateAndExitAndIgnoresNumbers) {
    FakeMachine machine;
    // The number 1 is passed over without a message, so the second prompt follows directly on the
    // first.
    const Transcript t = runScreen<EmptyDeviceListInteraction>(machine, "1\nu\n");

    EXPECT_EQ(t.output, R"(KelvoroMFA list is empty.

Enter: [U] to update KelvoroMFA list
Enter: [E] to exit


Enter: Enter: 
)");
    EXPECT_EQ(machine.events, std::vector<std::string>{"Back"});
}

// Values just outside the range on both sides, 5 and -1, and the smallest 32-bit value give empty
// text.
TEST(DeviceStatusText, NamesTheFiveStatusesAndNothingElse) {
    const struct {
        std::int32_t status;
        const char* text;
    } cases[] = {
        {0, "Ok"}, {1, "PIN not set"}, {2, "PIN blocked"}, {3, "Not supported"}, {4, "Unknown error"},
        {5, ""},   {-1, ""},           {INT32_MIN, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(deviceStatusText(c.status), c.text) << "status " << c.status;
}

TEST(ClosingNotice, FollowsTheMessageOnTheSameLine) {
    ScriptedConsole console("");
    // The notice adds no blank or line break in front, so the expected text runs straight on from
    // the message.
    writeClosingNotice<ScriptedInteractor>("UnknownError");
    EXPECT_EQ(console.transcript().output, "UnknownErrorProgramm will be closed.\n");
}

}  // namespace
