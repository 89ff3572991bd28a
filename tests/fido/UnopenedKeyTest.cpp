// A key of the supported vendor that is plugged in but cannot be opened is
// left out of the list and handed up with the system's reason and libfido2's
// result; no other key is.
#include <string>
#include <vector>

#include "fido/Exception.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::key;
using fidotest::SimKeys;
using nlohmann::json;
using Result = platform::NodeAccess::Result;

class UnopenedKey : public SimKeys {
protected:
    // Enumerates; returns the keys left out, and fails the test if anything
    // was written to standard error meanwhile: the device layer writes
    // nothing.
    std::vector<Fido::UnopenedKey> enumerate(std::vector<Fido::Device>& devices) {
        std::vector<Fido::UnopenedKey> unopened;
        testing::internal::CaptureStderr();
        devices = FidoProvider::enumDevices(unopened);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        return unopened;
    }
};

TEST_F(UnopenedKey, OnlyTheSupportedVendorsKeyIsHandedUpAtEveryListing) {
    plug({key({{"serial", "00000001"}, {"product", "Denied"}, {"faults", {{"nodeDenied", true}}}}),
          key({{"serial", "00000002"},
               {"vendorId", "0x1050"},
               {"product", "Other"},
               {"faults", {{"nodeDenied", true}}}}),
          key({{"serial", "00000003"}, {"product", "Fine"}})});

    for (int listing = 1; listing <= 2; ++listing) {
        SCOPED_TRACE(listing);
        std::vector<Fido::Device> devices;
        const std::vector<Fido::UnopenedKey> unopened = enumerate(devices);
        ASSERT_EQ(unopened.size(), 1u);
        EXPECT_EQ(unopened[0].node, "sim:0");
        EXPECT_EQ(unopened[0].product, "Denied");
        EXPECT_EQ(unopened[0].access.result, Result::Denied);
        EXPECT_EQ(unopened[0].access.reason, "Permission denied");
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].serialNumber, 3u);
    }
    expectAllClosed();
}

TEST_F(UnopenedKey, KeysThatOpenOrThatAreNotFido2AreNotHandedUp) {
    plug({key(), key({{"serial", "00000002"}, {"fido2", false}}), key({{"vendorId", "0x1050"}})});
    std::vector<Fido::Device> devices;
    EXPECT_TRUE(enumerate(devices).empty());
    EXPECT_EQ(devices.size(), 1u);
}

// libfido2 lists a key that another program holds, and then cannot open it.
// The supported vendor's key is handed up with the entry's product name,
// libfido2's result and the lock; the other vendor's is not looked at.
TEST_F(UnopenedKey, ListedKeyThatFailsToOpenIsHandedUpOnlyForTheSupportedVendor) {
    plug({key({{"serial", "00000001"},
               {"vendorId", "0x1050"},
               {"product", "Other"},
               {"faults", {{"heldByAnotherProgram", true}}}}),
          key({{"serial", "00000002"}, {"product", "Held"}, {"faults", {{"heldByAnotherProgram", true}}}}),
          key({{"serial", "00000003"}})});
    std::vector<Fido::Device> devices;
    const std::vector<Fido::UnopenedKey> unopened = enumerate(devices);
    ASSERT_EQ(unopened.size(), 1u);
    EXPECT_EQ(unopened[0].node, "sim:1");
    EXPECT_EQ(unopened[0].product, "Held");
    EXPECT_EQ(unopened[0].access.result, Result::Allowed);
    EXPECT_EQ(unopened[0].libraryResult, "FIDO_ERR_INTERNAL");
    EXPECT_EQ(unopened[0].lock, platform::NodeLock::Held);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].serialNumber, 3u);
    // Neither held key was reached through hidapi.
    EXPECT_EQ(fidotest::hidapiOpens(0), 0u);
    EXPECT_EQ(fidotest::hidapiOpens(1), 0u);
    expectAllClosed();
}

// libfido2's list holds at most 15 FIDO devices. A sixteenth key of the
// supported vendor, whose node opens, is simply not seen: it is not handed up
// as a key that cannot be opened.
TEST_F(UnopenedKey, KeyBeyondTheFifteenListedIsNotHandedUp) {
    std::vector<json> keys;
    for (int i = 1; i <= 16; ++i)
        keys.push_back(key({{"serial", json(i < 10 ? "0" + std::to_string(i) : std::to_string(i))}}));
    plug(keys);
    std::vector<Fido::Device> devices;
    EXPECT_TRUE(enumerate(devices).empty());
    ASSERT_EQ(devices.size(), 15u);
    EXPECT_EQ(devices.back().serialNumber, 0x15u);
    expectAllClosed();
}

// The keys found before a key fails to be built are still handed up.
TEST_F(UnopenedKey, KeysFoundBeforeAFailureAreHandedUp) {
    plug({key({{"serial", "00000001"}, {"faults", {{"heldByAnotherProgram", true}}}}),
          key({{"serial", "00000002"}, {"faults", {{"serialStatusWord", "6A82"}}}})});
    std::vector<Fido::UnopenedKey> unopened;
    EXPECT_THROW(FidoProvider::enumDevices(unopened), Fido::HidException);
    ASSERT_EQ(unopened.size(), 1u);
    EXPECT_EQ(unopened[0].node, "sim:0");
    expectAllClosed();
}

// Once the user has been given access, the key is listed and not handed up.
TEST_F(UnopenedKey, KeyGivenAccessIsListed) {
    plug({key({{"faults", {{"nodeDenied", true}}}})});
    std::vector<Fido::Device> devices;
    EXPECT_EQ(enumerate(devices).size(), 1u);
    EXPECT_TRUE(devices.empty());

    plug({key()});
    EXPECT_TRUE(enumerate(devices).empty());
    EXPECT_EQ(devices.size(), 1u);
}

}  // namespace
