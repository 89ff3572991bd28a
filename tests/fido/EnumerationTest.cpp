// Finding the supported keys and building a Fido::Device for each.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fido/Exception.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::key;
using fidotest::SimKeys;
using nlohmann::json;

class Enumeration : public SimKeys {};

TEST_F(Enumeration, NoKeyGivesEmptyList) {
    plug({});
    EXPECT_TRUE(listKeys().empty());
}

TEST_F(Enumeration, KeepsOnlyFido2KeysOfTheSupportedVendorInOrder) {
    plug({key({{"serial", "00000001"}, {"product", "First"}}),
          key({{"serial", "00000002"}, {"vendorId", "0x1050"}, {"product", "Other vendor"}}),
          key({{"serial", "00000003"}, {"fido2", false}, {"product", "U2F only"}}),
          key({{"serial", "00000004"},
               {"product", "Second"},
               {"manufacturer", "Kelvoro Labs"},
               {"firmwareVersion", 12}})});

    const std::vector<Fido::Device> devices = listKeys();

    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].serialNumber, 1u);
    EXPECT_EQ(devices[0].productName, "First");
    EXPECT_EQ(devices[0].manufacturer, "Kelvoro");
    EXPECT_EQ(devices[0].firmwareVersion, 7u);
    EXPECT_EQ(devices[1].serialNumber, 4u);
    EXPECT_EQ(devices[1].productName, "Second");
    EXPECT_EQ(devices[1].manufacturer, "Kelvoro Labs");
    EXPECT_EQ(devices[1].firmwareVersion, 12u);
    // The keys left out were probed but never read over the vendor channel.
    EXPECT_EQ(fidotest::hidapiOpens(1), 0u);
    EXPECT_EQ(fidotest::hidapiOpens(2), 0u);
    expectAllClosed();
}

TEST_F(Enumeration, SerialIsTheResponseReadBigEndian) {
    struct Case {
        const char* bytes;
        std::uint64_t serial;
    };
    const Case cases[] = {
        {"0001E240", 123456u},
        {"FFFFFFFFFFFFFFFF", std::numeric_limits<std::uint64_t>::max()},
        {"0102030405060708", 0x0102030405060708u},
        {"", 0u},
        // More than eight bytes: only the last eight count.
        {"AABB0102030405060708", 0x0102030405060708u},
    };
    std::vector<json> keys;
    for (const Case& c : cases) keys.push_back(key({{"serial", c.bytes}}));
    plug(keys);

    const std::vector<Fido::Device> devices = listKeys();

    ASSERT_EQ(devices.size(), std::size(cases));
    for (std::size_t i = 0; i < devices.size(); ++i)
        EXPECT_EQ(devices[i].serialNumber, cases[i].serial) << "serial bytes " << cases[i].bytes;
}

// Without an INIT answer the vendor request goes out on the broadcast
// channel, where a key that ignores INIT on its vendor interface answers it.
TEST_F(Enumeration, KeyIgnoringVendorInitStillYieldsItsSerial) {
    plug({key({{"serial", "0001E240"}, {"faults", {{"ignoreVendorInit", true}}}})});

    const std::vector<Fido::Device> devices = listKeys();

    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].serialNumber, 123456u);
    EXPECT_EQ(sim::counters(0).ctaphidErrors, 0u);
    expectAllClosed();
}

// A failure while one supported key is built ends the whole enumeration, and
// every key is closed again.
TEST_F(Enumeration, FailureBuildingOneKeyAbortsAllAndClosesEveryKey) {
    enum class Kind { Refused, Other };
    struct Case {
        const char* what;
        json faults;
        const char* message;
        Kind kind;  // Refused: the key answered the serial-number request with a status word
    };
    const Case cases[] = {
        {"status word 6A82", {{"serialStatusWord", "6A82"}}, "hidapi error: 27266", Kind::Refused},
        // Pulled out once the walk's open is done, as the firmware version
        // is asked.
        {"key gone while it is read", {{"unplugAfterReports", 3}}, "fido_dev_get_cbor_info: FIDO_ERR_TX", Kind::Other},
        // The walk's libfido2 open, in which the key is built, is the last.
        {"vendor channel cannot open",
         {{"unplugAfterOpens", 1}},
         "hid::openDevice: unable to open hid device",
         Kind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plug({key({{"serial", "00000001"}}), key({{"faults", c.faults}}), key({{"serial", "00000003"}})});
        bool thrown = false;
        try {
            listKeys();
        } catch (const Fido::Exception& e) {
            thrown = true;
            EXPECT_EQ(std::string(e.what()), c.message);
            const auto* refused = dynamic_cast<const Fido::StatusWordException*>(&e);
            EXPECT_EQ(refused != nullptr, c.kind == Kind::Refused);
            if (refused != nullptr) {
                EXPECT_EQ(refused->statusWord(), 0x6A82u);
            }
        }
        EXPECT_TRUE(thrown);
        expectAllClosed();
        // The key after the failing one was never reached.
        EXPECT_EQ(fidotest::fidoOpens(2), 0u);
    }
}

// Nothing is cached: one enumeration opens a kept key once through libfido2
// (the open that tells a FIDO2 key is the one it is built in), reads its
// authenticatorGetInfo twice (once in the open, once for the firmware
// version and the PIN facts) and sends one vendor request.
TEST_F(Enumeration, OneKeyCostsOneOpenAndOneVendorRequest) {
    plug({key()});
    listKeys();
    const sim::Counters& c = sim::counters(0);
    EXPECT_EQ(fidotest::fidoOpens(0), 1u);
    EXPECT_EQ(fidotest::hidapiOpens(0), 1u);
    EXPECT_EQ(fidotest::count(c.ctap2, "authenticatorGetInfo"), 2u);
    EXPECT_EQ(fidotest::count(c.ctaphid, "VENDOR_C1"), 1u);
    EXPECT_EQ(c.pinTokens, 0u);
}

TEST_F(Enumeration, CopiesShareOneDeviceObjectThatOutlivesTheFirst) {
    plug({key()});
    std::vector<Fido::Device> devices = listKeys();
    const Fido::Device copy = devices[0];
    EXPECT_EQ(copy.handle.use_count(), 2);
    devices.clear();
    EXPECT_EQ(copy.handle.use_count(), 1);
    // The remaining copy still reaches the key.
    EXPECT_EQ(copy.getRetryCount(), 8);
    expectAllClosed();
}

}  // namespace
