// Resetting a key, and waiting for the user to pull it out and plug it in.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "fido/Exception.h"
#include "fido/Replug.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::key;
using fidotest::OneSimKey;
using fidotest::SimKeys;
using nlohmann::json;
using namespace std::chrono_literals;

const json oneCredential = json::array({{{"rpId", "example.com"}, {"credentialId", "A1A1"}}});

class Reset : public OneSimKey {};

// The key takes a reset in its first 10 s after power-up, with a touch in
// its 30 s wait; a refused reset leaves everything as it was.
TEST_F(Reset, WindowAndTouchDecideTheOutcome) {
    const struct {
        const char* what;
        json fields;
        std::optional<std::type_index> thrown;
        const char* message;
        std::uint64_t waitedMs;  // on the key's clock
    } cases[] = {
        {"touched at once", json::object(), std::nullopt, "", 0},
        {"touched after 2 s", {{"touch", {{"afterMs", 2000}}}}, std::nullopt, "", 2000},
        {"9.9 s after power-up", {{"uptimeMs", 9900}}, std::nullopt, "", 0},
        {"12 s after power-up",
         {{"uptimeMs", 12000}},
         typeid(Fido::NotAllowedException),
         "fido_dev_reset: FIDO_ERR_NOT_ALLOWED",
         0},
        {"touched too late",
         {{"touch", "late"}},
         typeid(Fido::UserActionTimeoutException),
         "fido_dev_reset: FIDO_ERR_USER_ACTION_TIMEOUT",
         30000},
        {"never touched",
         {{"touch", "never"}},
         typeid(Fido::UserActionTimeoutException),
         "fido_dev_reset: FIDO_ERR_ACTION_TIMEOUT",
         30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json fields = c.fields;
        fields["credentials"] = oneCredential;
        const Fido::Device& device = only(fields);
        const std::uint64_t before = sim::virtualTimeMs();
        try {
            device.reset();
            EXPECT_FALSE(c.thrown) << "reset";
            EXPECT_FALSE(sim::keyState(0).pinSet);
            EXPECT_TRUE(sim::keyState(0).credentials.empty());
        } catch (const Fido::Exception& e) {
            ASSERT_TRUE(c.thrown) << e.what();
            EXPECT_EQ(std::type_index(typeid(e)), *c.thrown);
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_TRUE(sim::keyState(0).pinSet);
            EXPECT_EQ(sim::keyState(0).credentials.size(), 1u);
        }
        EXPECT_GE(sim::virtualTimeMs() - before, c.waitedMs);
        EXPECT_LT(sim::virtualTimeMs() - before, c.waitedMs + 1000);
        EXPECT_EQ(fidotest::count(sim::counters(0).ctap2, "authenticatorReset"), 1u);
        expectAllClosed();
    }
}

TEST_F(Reset, PowerCycleOpensTheWindowAgainAndTheKeyTakesANewPin) {
    const Fido::Device& device = only({{"uptimeMs", 60000}, {"credentials", oneCredential}});
    EXPECT_THROW(device.reset(), Fido::NotAllowedException);
    sim::unplug(0);
    sim::plug(0);
    device.reset();
    EXPECT_TRUE(sim::keyState(0).credentials.empty());
    EXPECT_THROW(device.getCredentials(pin), Fido::PinNotSetException);
    device.setPin(SecureString("4321"));
    EXPECT_TRUE(device.getCredentials(SecureString("4321")).empty());
    expectAllClosed();
}

class Replug : public SimKeys {};

// The user's hands, as the scenario plays them: the watched key (serial
// 123456) goes after the first listing, then what comes in the third.
TEST_F(Replug, WatchTellsWhichKeyCameBack) {
    json same = key({{"user", {{"unplugAfterListings", 1}, {"plugAfterListings", 2}}}, {"uptimeMs", 60000}});
    json gone = key({{"user", {{"unplugAfterListings", 1}}}});
    json other = key({{"serial", "00000007"}, {"plugged", false}, {"user", {{"plugAfterListings", 2}}}});
    json stays = key({{"serial", "00000009"}});
    const struct {
        const char* what;
        std::vector<json> keys;
        Fido::ReturnedKey expected;
        std::uint64_t backSerial;
    } cases[] = {
        {"the same key", {same}, Fido::ReturnedKey::Same, 123456},
        {"another key", {gone, other}, Fido::ReturnedKey::Different, 7},
        {"none, though a third stays plugged in", {gone, stays}, Fido::ReturnedKey::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plug(c.keys);
        const std::vector<Fido::Device> listed = listKeys();
        ASSERT_FALSE(listed.empty());
        ASSERT_EQ(listed[0].serialNumber, 123456u);
        Fido::ReplugWatch watch(listed[0].serialNumber);
        ASSERT_TRUE(watch.waitUntilGone(10s));
        const std::uint64_t before = sim::virtualTimeMs();
        EXPECT_EQ(watch.waitForReturn(30s), c.expected);
        if (c.expected == Fido::ReturnedKey::None) {
            EXPECT_FALSE(watch.returned());
            EXPECT_GE(sim::virtualTimeMs() - before, 30000u) << "gave up early";
            EXPECT_LT(sim::virtualTimeMs() - before, 31000u) << "waited past the limit";
        } else {
            ASSERT_TRUE(watch.returned());
            EXPECT_EQ(watch.returned()->serialNumber, c.backSerial);
        }
        expectAllClosed();
    }
}

// The re-plugged key is freshly powered: the reset it refused before is taken.
TEST_F(Replug, SameKeyBackTakesTheReset) {
    plug({key({{"user", {{"unplugAfterListings", 1}, {"plugAfterListings", 2}}}, {"uptimeMs", 60000}})});
    const Fido::Device first = listKeys().at(0);
    EXPECT_THROW(first.reset(), Fido::NotAllowedException);
    Fido::ReplugWatch watch(first.serialNumber);
    ASSERT_TRUE(watch.waitUntilGone(10s));
    ASSERT_EQ(watch.waitForReturn(30s), Fido::ReturnedKey::Same);
    watch.returned()->reset();
    EXPECT_FALSE(sim::keyState(0).pinSet);
    expectAllClosed();
}

TEST_F(Replug, KeyNeverPulledOutIsStillThereAtTheLimit) {
    plug({key()});
    Fido::ReplugWatch watch(listKeys().at(0).serialNumber);
    const std::uint64_t before = sim::virtualTimeMs();
    EXPECT_FALSE(watch.waitUntilGone(5s));
    EXPECT_GE(sim::virtualTimeMs() - before, 5000u);
    EXPECT_LT(sim::virtualTimeMs() - before, 6000u);
    expectAllClosed();
}

}  // namespace
