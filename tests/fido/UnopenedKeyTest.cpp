// A key of the supported vendor that is plugged in but cannot be opened is
// left out of the list and handed up with the system's reason and libfido2's
// result; no other key is.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <fido.h>

#include "fido/Exception.h"
#include "fido/KeySurvey.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::key;
using fidotest::SimKeys;
using nlohmann::json;
using Result = platform::NodeAccess::Result;

// The time this thread has waited for a processor since it started, in
// milliseconds (the second field of /proc/thread-self/schedstat); 0 where the
// kernel does not say.
double runQueueWaitMs() {
    std::ifstream schedstat("/proc/thread-self/schedstat");
    std::uint64_t runningNs = 0;
    std::uint64_t waitingNs = 0;
    if (!(schedstat >> runningNs >> waitingNs)) return 0;
    return static_cast<double>(waitingNs) / 1e6;
}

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

// libfido2 lists a key that another program holds, and would wait for its
// lock. The supported vendor's key is handed up at once, with the entry's
// product name and ID and the lock, without libfido2 ever trying it; another
// vendor's device, held or not, is never opened nor sent anything.
TEST_F(UnopenedKey, HeldKeyIsHandedUpUntriedAndAnotherVendorsDeviceIsNeverTouched) {
    plug({key({{"serial", "00000001"},
               {"vendorId", "0x1050"},
               {"product", "Other"},
               {"faults", {{"heldByAnotherProgram", true}}}}),
          key({{"serial", "00000002"}, {"vendorId", "0x1050"}, {"product", "Other, free"}}),
          key({{"serial", "00000003"},
               {"productId", "0x0042"},
               {"product", "Held"},
               {"faults", {{"heldByAnotherProgram", true}}}}),
          key({{"serial", "00000004"}})});
    std::vector<Fido::Device> devices;
    const std::vector<Fido::UnopenedKey> unopened = enumerate(devices);
    ASSERT_EQ(unopened.size(), 1u);
    EXPECT_EQ(unopened[0].node, "sim:2");
    EXPECT_EQ(unopened[0].product, "Held");
    EXPECT_EQ(unopened[0].productId, std::optional<std::uint16_t>(0x0042));
    EXPECT_EQ(unopened[0].access.result, Result::Allowed);
    EXPECT_EQ(unopened[0].libraryResult, "FIDO_ERR_SUCCESS");
    EXPECT_EQ(unopened[0].lock, platform::NodeLock::Held);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].serialNumber, 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const sim::Counters& c = sim::counters(i);
        EXPECT_EQ(c.heldOpens, 0u);
        EXPECT_EQ(fidotest::fidoOpens(i), 0u);
        EXPECT_EQ(fidotest::hidapiOpens(i), 0u);
        EXPECT_EQ(c.reportsIn, 0u);
        EXPECT_TRUE(c.ctaphid.empty());
    }
    expectAllClosed();
}

// A key that another program holds costs libfido2 21 s of trying its lock;
// a listing with such a key of each vendor takes as long as one without
// them, on the virtual clock and for real. The keys' answers cost some time,
// so that the listings are not empty of it. The real time is the wall time
// less the time the listing waited for a processor: on a busy machine that
// wait is the machine's, and it weighs on one listing more than on another;
// a sleep or a lock the listing waits on still counts in full.
TEST_F(UnopenedKey, HeldKeysDoNotSlowTheListing) {
    const auto keys = [](bool held) {
        const json faults = {{"heldByAnotherProgram", held}};
        return std::vector<json>{key({{"serial", "00000001"}, {"faults", {{"replyDelayMs", 10}}}}),
                                 key({{"serial", "00000002"}, {"vendorId", "0x1050"}, {"faults", faults}}),
                                 key({{"serial", "00000003"}, {"faults", faults}})};
    };
    struct Listing {
        const char* what;
        void (*run)();
    };
    const Listing listings[] = {
        {"the dialogue's", [] { listKeys(); }},
        {"the survey's", [] { Fido::surveyKeys(); }},
    };
    for (const Listing& listing : listings) {
        SCOPED_TRACE(listing.what);
        // The fastest of three of each, taken in turn.
        double virtualMs[2] = {1e12, 1e12};
        double wallMs[2] = {1e12, 1e12};
        for (int round = 0; round < 3; ++round) {
            for (const bool held : {false, true}) {
                plug(keys(held));
                const std::uint64_t virtualStart = sim::virtualTimeMs();
                // The waits are read inside the wall time's span, so that none
                // from before it or after it is taken off.
                const auto wallStart = std::chrono::steady_clock::now();
                const double waitStart = runQueueWaitMs();
                listing.run();
                const double waited = runQueueWaitMs() - waitStart;
                const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - wallStart;
                virtualMs[held] = std::min(virtualMs[held], static_cast<double>(sim::virtualTimeMs() - virtualStart));
                wallMs[held] = std::min(wallMs[held], wall.count() - waited);
            }
        }
        std::cout << listing.what << " listing, without and with held keys: virtual " << virtualMs[0] << " ms and "
                  << virtualMs[1] << " ms, wall (less the waits for a processor) " << wallMs[0] << " ms and "
                  << wallMs[1] << " ms\n";
        ASSERT_GT(virtualMs[0], 0.0);
        EXPECT_LE(virtualMs[1] / virtualMs[0], 1.2);
        EXPECT_LE(wallMs[1] / wallMs[0], 1.2);
        EXPECT_EQ(sim::counters(1).heldOpens + sim::counters(2).heldOpens, 0u);
    }
}

// What libfido2's wait costs a program that does open a held key: the
// simulated key spends it, so that the tests above see it.
TEST_F(UnopenedKey, OpeningAHeldKeyCostsWhatLibfido2Waits) {
    plug({key({{"faults", {{"heldByAnotherProgram", true}}}})});
    fido_dev_info_t* infos = fido_dev_info_new(1);
    std::size_t found = 0;
    ASSERT_EQ(fido_dev_info_manifest(infos, 1, &found), FIDO_OK);
    ASSERT_EQ(found, 1u);
    fido_dev_t* dev = fido_dev_new_with_info(fido_dev_info_ptr(infos, 0));
    const std::uint64_t start = sim::virtualTimeMs();
    EXPECT_NE(fido_dev_open_with_info(dev), FIDO_OK);
    EXPECT_EQ(sim::virtualTimeMs() - start, 21000u);
    EXPECT_EQ(sim::counters(0).heldOpens, 1u);
    fido_dev_free(&dev);
    fido_dev_info_free(&infos, found);
}

// The dialogue lists the supported keys among the first 15 FIDO devices; a
// key beyond them, whose node opens, is not handed up as a key that cannot
// be opened. The survey of `--list-keys` sees every one of them, however many
// devices come before.
TEST_F(UnopenedKey, DialogueSeesFifteenDevicesAndTheSurveyEveryKey) {
    struct Case {
        const char* what;
        int otherVendor;  // devices of another vendor, listed first
        int supported;
        std::size_t inDialogue;
    };
    const Case cases[] = {
        {"16 supported keys", 0, 16, 15},
        {"20 supported keys", 0, 20, 15},
        {"a supported key behind 15 devices of another vendor", 15, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<json> keys;
        for (int i = 1; i <= c.otherVendor; ++i) keys.push_back(key({{"vendorId", "0x1050"}, {"serial", "FF"}}));
        for (int i = 1; i <= c.supported; ++i)
            keys.push_back(key({{"serial", std::string{"0123"[i / 16], "0123456789ABCDEF"[i % 16]}}}));
        plug(keys);

        std::vector<Fido::Device> devices;
        EXPECT_TRUE(enumerate(devices).empty());
        ASSERT_EQ(devices.size(), c.inDialogue);
        for (std::size_t i = 0; i < devices.size(); ++i) EXPECT_EQ(devices[i].serialNumber, i + 1);

        const Fido::Survey survey = Fido::surveyKeys();
        EXPECT_FALSE(survey.deviceListFull);
        EXPECT_TRUE(survey.unopened.empty());
        ASSERT_EQ(survey.keys.size(), static_cast<std::size_t>(c.supported));
        for (std::size_t i = 0; i < survey.keys.size(); ++i) {
            ASSERT_TRUE(survey.keys[i].device) << i;
            EXPECT_EQ(survey.keys[i].device->serialNumber, i + 1);
            EXPECT_EQ(survey.keys[i].state.status, Ok);
        }
        expectAllClosed();
    }
}

// The survey's list grows up to 1024 FIDO devices. When they are all taken,
// there may be more, and it says so; short of it, not.
TEST_F(UnopenedKey, SurveySaysWhenItsListOfDevicesIsFull) {
    struct Case {
        int otherVendor;
        bool full;
    };
    for (const Case c : {Case{1022, false}, Case{1024, true}}) {
        SCOPED_TRACE(c.otherVendor);
        std::vector<json> keys(static_cast<std::size_t>(c.otherVendor), key({{"vendorId", "0x1050"}}));
        keys.push_back(key());
        plug(keys);
        const Fido::Survey survey = Fido::surveyKeys();
        EXPECT_EQ(survey.deviceListFull, c.full);
        EXPECT_EQ(survey.keys.size(), c.full ? 0u : 1u);
    }
}

// The keys found before a key fails to be built are still handed up.
TEST_F(UnopenedKey, KeysFoundBeforeAFailureAreHandedUp) {
    plug({key({{"serial", "00000001"}, {"faults", {{"heldByAnotherProgram", true}}}}),
          key({{"serial", "00000002"}, {"faults", {{"serialStatusWord", "6A82"}}}})});
    std::vector<Fido::UnopenedKey> unopened;
    EXPECT_THROW(FidoProvider::enumDevices(unopened), Fido::StatusWordException);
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
