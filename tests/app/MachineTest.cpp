// The state machine driven end to end through its real screens with scripted
// keys and scripted input. The dialogue stops where the input runs out, so
// the state the machine rests in tells which rows ran.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "app/Application.h"
#include "tests/app/FakeProvider.h"
#include "ui/StreamInteractor.h"

namespace {

// The interactor names stream objects of exactly these types.
std::stringbuf inputText;
std::stringbuf outputText;
std::istream input(&inputText);
std::ostream output(&outputText);
using Machine = ApplicationMachine<StreamInteractor<input, output>, FakeProvider>;

// The machine whose dialogue is running, for hooks that raise events.
Machine* running = nullptr;

template <class State>
int stateId() {
    return boost::msm::back::get_state_id<Machine::stt, State>::value;
}

enum StateNo {
    EnumDevices = 0,
    EmptyDeviceList,
    DeviceSelection,
    ActiveDevice,
    PinEnterForCredEnum,
    GetCredentials,
    WrongPinCredEnum,
    AuthFail,
    EmptyCredentialList,
    CredentialSelection,
    CredentialFullInformation,
    PinEnterForCredDelete,
    DeleteCredential,
    WrongPinCredDelete,
    DeleteCredentialReport,
    Finish
};

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        world() = FakeWorld{};
        world().keys = {FakeKey{111, "Key A", 7, DeviceStatus::Ok, 8, {"alice", "bob", "carol"}},
                        FakeKey{222, "Key B", 7, DeviceStatus::Ok, 8, {}}};
        outputText.str("");
    }

    // Runs one whole dialogue on the given input and returns the resting state.
    int run(Machine& machine, const std::string& script) {
        running = &machine;
        input.clear();
        inputText.str(script);
        machine.start();
        const int state = machine.current_state()[0];
        machine.stop();
        return state;
    }
};

TEST_F(MachineTest, StatesAreNumberedInTheOrderOfTheTable) {
    using F = Machine;  // the front end's state aliases are visible through the back end
    const int ids[] = {stateId<F::EnumDevices>(),
                       stateId<F::EmptyDeviceList>(),
                       stateId<F::DeviceSelection>(),
                       stateId<F::ActiveDevice>(),
                       stateId<F::PinEnterForCredEnum>(),
                       stateId<F::GetCredentials>(),
                       stateId<F::WrongPinCredEnum>(),
                       stateId<F::AuthFail>(),
                       stateId<F::EmptyCredentialList>(),
                       stateId<F::CredentialSelection>(),
                       stateId<F::CredentialFullInformation>(),
                       stateId<F::PinEnterForCredDelete>(),
                       stateId<F::DeleteCredential>(),
                       stateId<F::WrongPinCredDelete>(),
                       stateId<F::DeleteCredentialReport>(),
                       stateId<::Finish>()};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ids[i], i) << "state number " << i;
    Machine machine;
    std::string name;
    machine.accept(name);
    EXPECT_EQ(name, "Application");
}

// One case per row of the table: the script reaches the row's source state,
// raises its event, and the dialogue rests where the input ends. An empty PIN
// (end of input at a PIN prompt) counts as a wrong PIN for the fake keys.
struct RowCase {
    const char* row;
    const char* script;
    int rests;
    void (*setup)();
    void (*check)(const Machine&);
};

void noSetup() {}
void noCheck(const Machine&) {}
void noKeys() { world().keys.clear(); }
void firstKeyHasNoPin() { world().keys[0].status = DeviceStatus::PinNotSet; }
void enumerationFails() { world().enumerationFails = true; }
void firstKeyEmpty() { world().keys[0].credentialUsers.clear(); }

constexpr int kFirstCheckOfActiveDevice = 3;  // after the two checks of the device list

void raiseBackDuringCheck() {
    world().onCheckStatus = [] {
        if (world().checks == kFirstCheckOfActiveDevice) running->process_event(Event::Back{});
    };
}

const RowCase rowCases[] = {
    {"EnumDevices, keys found", "", DeviceSelection, noSetup,
     [](const Machine& m) { EXPECT_EQ(m.devices->size(), 2u); }},
    {"EnumDevices, no key", "", EmptyDeviceList, noKeys, [](const Machine& m) { EXPECT_FALSE(m.devices.has_value()); }},
    {"EnumDevices, listing fails", "", Finish, enumerationFails,
     [](const Machine&) { EXPECT_EQ(outputText.str(), "UnknownErrorProgramm will be closed.\n"); }},
    {"EmptyDeviceList, Back", "u\n", EmptyDeviceList, noKeys,
     [](const Machine&) { EXPECT_EQ(world().enumerations, 2); }},
    {"EmptyDeviceList, Exit", "e\n", Finish, noKeys, noCheck},
    {"DeviceSelection, ItemSelected", "2\n", WrongPinCredEnum, noSetup,
     [](const Machine& m) { EXPECT_EQ(m.selectedDevice, 1u); }},
    {"DeviceSelection, Back", "u\n", DeviceSelection, noSetup,
     [](const Machine&) { EXPECT_EQ(world().enumerations, 2); }},
    {"DeviceSelection, Exit", "e\n", Finish, noSetup, noCheck},
    {"ActiveDevice, DeviceChecked", "1\n1234\n", CredentialSelection, noSetup,
     [](const Machine&) { EXPECT_NE(outputText.str().find("Selected Device: 111\n\n"), std::string::npos); }},
    {"ActiveDevice, DeviceCheckFailed", "1\n", DeviceSelection, firstKeyHasNoPin,
     [](const Machine&) {
         EXPECT_NE(outputText.str().find("Selected Device: 111; PIN not set\n\n"), std::string::npos);
         EXPECT_EQ(world().enumerations, 2);
     }},
    // No screen raises Back in ActiveDevice; the key check raises it here, before
    // the entry raises DeviceChecked. Back is handled first, so DeviceChecked
    // reaches EnumDevices, which has no row for it, and no header is written.
    {"ActiveDevice, Back", "1\n", DeviceSelection, raiseBackDuringCheck,
     [](const Machine&) {
         EXPECT_EQ(world().enumerations, 2);
         EXPECT_EQ(outputText.str().find("Selected Device"), std::string::npos);
     }},
    {"PinEnterForCredEnum, PinEntered", "1\n1234\n", CredentialSelection, noSetup, noCheck},
    {"GetCredentials, credentials read", "1\n1234\n", CredentialSelection, noSetup,
     [](const Machine& m) { EXPECT_EQ(m.credentials->size(), 3u); }},
    {"GetCredentials, none read", "1\n1234\n", EmptyCredentialList, firstKeyEmpty,
     [](const Machine& m) { EXPECT_FALSE(m.credentials.has_value()); }},
    {"GetCredentials, WrongPinEntered", "1\nbad\n", WrongPinCredEnum, noSetup, noCheck},
    {"GetCredentials, AuthentificationFailed", "1\nblocked\n", AuthFail, noSetup,
     [](const Machine&) { EXPECT_NE(outputText.str().find("The PIN is blocked.\n\n"), std::string::npos); }},
    {"WrongPinCredEnum, TriedAgain", "1\nbad\nt\n1234\n", CredentialSelection, noSetup, noCheck},
    {"WrongPinCredEnum, Back", "1\nbad\nb\n", DeviceSelection, noSetup,
     [](const Machine&) { EXPECT_EQ(world().enumerations, 2); }},
    {"WrongPinCredEnum, Exit", "1\nbad\ne\n", Finish, noSetup, noCheck},
    {"AuthFail, Back", "1\nauth\nb\n", DeviceSelection, noSetup,
     [](const Machine&) { EXPECT_EQ(world().enumerations, 2); }},
    {"AuthFail, Exit", "1\nauth\ne\n", Finish, noSetup, noCheck},
    {"EmptyCredentialList, Back", "1\n1234\nb\n", DeviceSelection, firstKeyEmpty,
     [](const Machine&) { EXPECT_EQ(world().enumerations, 2); }},
    {"EmptyCredentialList, Exit", "1\n1234\ne\n", Finish, firstKeyEmpty, noCheck},
    {"CredentialSelection, ItemSelected", "1\n1234\n2\n", WrongPinCredDelete, noSetup,
     [](const Machine& m) { EXPECT_EQ(m.selectedCredential, 1u); }},
    {"CredentialSelection, ShowFullId", "1\n1234\nf\n", CredentialFullInformation, noSetup, noCheck},
    {"CredentialSelection, Back", "1\n1234\nb\n", DeviceSelection, noSetup,
     [](const Machine&) { EXPECT_EQ(world().enumerations, 2); }},
    {"CredentialSelection, Exit", "1\n1234\ne\n", Finish, noSetup, noCheck},
    {"CredentialFullInformation, ItemSelected", "1\n1234\nf\n3\n1234\n", DeleteCredentialReport, noSetup,
     [](const Machine& m) {
         EXPECT_EQ(m.selectedCredential, 2u);
         EXPECT_EQ(world().keys[0].credentialUsers, (std::vector<std::string>{"alice", "bob"}));
     }},
    {"CredentialFullInformation, Back", "1\n1234\nf\nb\n", DeviceSelection, noSetup,
     [](const Machine&) { EXPECT_EQ(world().enumerations, 2); }},
    {"CredentialFullInformation, Exit", "1\n1234\nf\ne\n", Finish, noSetup, noCheck},
    {"PinEnterForCredDelete, PinEntered", "1\n1234\n1\n1234\n", DeleteCredentialReport, noSetup, noCheck},
    {"DeleteCredential, SuccessfulCredDeletion", "1\n1234\n2\n1234\n", DeleteCredentialReport, noSetup,
     [](const Machine& m) {
         EXPECT_EQ(world().keys[0].credentialUsers, (std::vector<std::string>{"alice", "carol"}));
         EXPECT_EQ(m.credentials->size(), 3u);  // the stored list is not changed by a deletion
     }},
    {"DeleteCredential, WrongPinEntered", "1\n1234\n2\nbad\n", WrongPinCredDelete, noSetup,
     [](const Machine&) { EXPECT_EQ(world().keys[0].credentialUsers.size(), 3u); }},
    {"DeleteCredential, AuthentificationFailed", "1\n1234\n2\ntimeout\n", AuthFail, noSetup,
     [](const Machine&) { EXPECT_NE(outputText.str().find("Unknown error.\n\n"), std::string::npos); }},
    {"WrongPinCredDelete, TriedAgain", "1\n1234\n2\nbad\nt\n1234\n", DeleteCredentialReport, noSetup, noCheck},
    {"WrongPinCredDelete, Back", "1\n1234\n2\nbad\nb\n", DeviceSelection, noSetup,
     [](const Machine&) { EXPECT_EQ(world().enumerations, 2); }},
    {"WrongPinCredDelete, Exit", "1\n1234\n2\nbad\ne\n", Finish, noSetup, noCheck},
    {"DeleteCredentialReport, CredentialDeleted", "1\n1234\n1\n1234\na\n", WrongPinCredEnum, noSetup,
     [](const Machine& m) {
         EXPECT_EQ(m.selectedDevice, 0u);
         EXPECT_EQ(world().enumerations, 1);
         EXPECT_EQ(world().checks, 4);  // two for the list, one per entry of ActiveDevice
     }},
    {"DeleteCredentialReport, Back", "1\n1234\n1\n1234\nb\n", DeviceSelection, noSetup,
     [](const Machine&) { EXPECT_EQ(world().enumerations, 2); }},
    {"DeleteCredentialReport, Exit", "1\n1234\n1\n1234\ne\n", Finish, noSetup, noCheck},
};

TEST_F(MachineTest, EveryRowLeadsToItsTarget) {
    for (const RowCase& c : rowCases) {
        SCOPED_TRACE(c.row);
        SetUp();
        c.setup();
        Machine machine;
        EXPECT_EQ(run(machine, c.script), c.rests);
        c.check(machine);
    }
}

TEST_F(MachineTest, EventRaisedInAnEntryWaitsUntilTheMachineIsInThatState) {
    int stateDuringEntry = -1;
    int result = -1;
    world().onCheckStatus = [&] {
        if (world().checks != kFirstCheckOfActiveDevice) return;
        stateDuringEntry = running->current_state()[0];
        // Queued, so handled as far as the caller can tell, although no state
        // has a row for it on the way.
        result = running->process_event(Event::ShowFullId{});
    };
    Machine machine;
    EXPECT_EQ(run(machine, "1\n1234\n"), CredentialSelection);
    EXPECT_EQ(stateDuringEntry, DeviceSelection);
    EXPECT_EQ(result, boost::msm::back::HANDLED_TRUE);
}

TEST_F(MachineTest, ExceptionFromAnEntryLeavesTheSourceStateAndQueuedEventsAreStillDelivered) {
    world().onCheckStatus = [] {
        if (world().checks != kFirstCheckOfActiveDevice) return;
        running->process_event(Event::Exit{});
        throw std::runtime_error("key vanished");
    };
    Machine machine;
    // The exception leaves the machine in DeviceSelection, where Exit has a row.
    EXPECT_EQ(run(machine, "1\n"), Finish);
    EXPECT_EQ(outputText.str().find("Selected Device"), std::string::npos);
}

TEST_F(MachineTest, ExceptionFromAnEntryWithNothingQueuedEndsTheDialogueInTheSourceState) {
    Machine machine;
    // Not a device-layer failure, so GetCredentials does not turn it into an event.
    EXPECT_EQ(run(machine, "1\noom\ne\n"), PinEnterForCredEnum);
}

TEST_F(MachineTest, IndexOutsideTheStoredListIsAbsorbed) {
    world().onCheckStatus = [] {
        if (world().checks == 1) running->process_event(Event::ItemSelected{5});
    };
    Machine machine;
    // The screen sees the end of input; the queued choice then reaches
    // ActiveDevice, whose bounds-checked read throws.
    EXPECT_EQ(run(machine, ""), DeviceSelection);
    EXPECT_EQ(machine.selectedDevice, 5u);
}

// The keys the device layer could not open are named on standard error at
// every listing, before its screen, and also when the listing then fails.
TEST_F(MachineTest, KeysLeftOutAreNamedOnStandardErrorAtEveryListing) {
    Fido::UnopenedKey denied{"/dev/hidraw3",
                             "Key C",
                             {platform::NodeAccess::Result::Denied, "Permission denied"},
                             platform::NodeLock::Unknown,
                             "FIDO_ERR_INTERNAL"};
    world().unopened = {denied};
    const std::string line =
        "kelvoro-credman: KelvoroMFA key /dev/hidraw3 (Key C) not listed: Permission denied; give this user read "
        "and write access to /dev/hidraw3, see TROUBLESHOOTING in kelvoro-credman(1)\n";
    struct Case {
        const char* what;
        bool fails;
        const char* script;
        std::string err;
    };
    const Case cases[] = {
        {"listed twice", false, "u\ne\n", line + line},
        {"listing fails", true, "", line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().enumerationFails = c.fails;
        Machine machine;
        testing::internal::CaptureStderr();
        run(machine, c.script);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    }
}

}  // namespace
