// Checking a key before its PIN is asked, and reading its retry counter.
#include <string>
#include <vector>

#include "fido/Exception.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::key;
using fidotest::SimKeys;
using nlohmann::json;

class DeviceCheck : public SimKeys {
protected:
    // The one key of the scenario, built; the counters then start from the
    // state after enumeration.
    Fido::Device only(const json& fields) {
        plug({key(fields)});
        std::vector<Fido::Device> devices = listKeys();
        EXPECT_EQ(devices.size(), 1u);
        return devices.at(0);
    }
};

TEST_F(DeviceCheck, StatusFollowsFirmwarePinAndRetries) {
    struct Case {
        const char* what;
        json fields;
        DeviceStatus status;
        std::uint64_t opens;       // libfido2 opens during the check
        std::uint64_t retryReads;  // clientPIN getPINRetries during the check
    };
    const Case cases[] = {
        // Firmware below 6 is refused without touching the key.
        {"firmware 5", {{"firmwareVersion", 5}}, NotSupported, 0, 0},
        {"no firmware version", {{"firmwareVersion", nullptr}}, NotSupported, 0, 0},
        {"no PIN", {{"firmwareVersion", 6}, {"pin", nullptr}}, PinNotSet, 1, 0},
        {"retries 0", {{"pinRetries", 0}}, PinBlocked, 2, 1},
        {"one retry left", {{"firmwareVersion", 6}, {"pinRetries", 1}}, Ok, 2, 1},
        {"usable", json::object(), Ok, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Fido::Device device = only(c.fields);
        const std::uint64_t opensBefore = fidotest::fidoOpens(0);
        const std::uint64_t readsBefore = fidotest::count(sim::counters(0).subcommands, "clientPIN.getPINRetries");

        EXPECT_EQ(device.checkStatus(), c.status);

        EXPECT_EQ(fidotest::fidoOpens(0) - opensBefore, c.opens);
        EXPECT_EQ(fidotest::count(sim::counters(0).subcommands, "clientPIN.getPINRetries") - readsBefore, c.retryReads);
        expectAllClosed();
    }
}

TEST_F(DeviceCheck, UnpluggedKeyIsAnUnknownError) {
    const Fido::Device device = only(json::object());
    sim::unplug(0);
    EXPECT_EQ(device.checkStatus(), UnknownError);
}

// The key is opened by the check and by the retry read, so a key that allows
// only one more open fails in the retry read and still counts as unknown.
TEST_F(DeviceCheck, FailedRetryReadIsAnUnknownError) {
    // Build, vendor channel, and the check's own open.
    const Fido::Device device = only({{"faults", {{"unplugAfterOpens", 3}}}});
    EXPECT_EQ(device.checkStatus(), UnknownError);
    expectAllClosed();
}

TEST_F(DeviceCheck, RetryCountIsWhatTheKeyHolds) {
    const Fido::Device device = only({{"pinRetries", 5}});
    EXPECT_EQ(device.getRetryCount(), 5);
    expectAllClosed();
}

TEST_F(DeviceCheck, RetryCountOfAGoneKeyThrowsTheOpenFailure) {
    const Fido::Device device = only(json::object());
    sim::unplug(0);
    try {
        device.getRetryCount();
        ADD_FAILURE() << "no exception";
    } catch (const Fido::Exception& e) {
        EXPECT_STREQ(e.what(), "fido_dev_open_with_info: FIDO_ERR_INTERNAL");
    }
}

}  // namespace
