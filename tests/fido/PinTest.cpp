// Giving a key its first PIN, changing it, and the rules every PIN sent keeps.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fido.h>

#include "fido/Exception.h"
#include "fido/PinCopy.h"
#include "fido/PinRules.h"
#include "secret/SecureString.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::key;
using fidotest::OneSimKey;
using nlohmann::json;
using Rule = Fido::PinRuleBreak::Rule;

std::uint64_t subcommand(const char* name) { return fidotest::count(sim::counters(0).subcommands, name); }

// Whether the key now opens with this PIN: the listing takes a token with it.
bool opensWith(const Fido::Device& device, const std::string& pin) {
    try {
        device.getCredentials(SecureString(pin));
        return true;
    } catch (const Fido::PinInvalidException&) {
        return false;
    }
}

const std::string composedE = "\xC3\xA9";     // U+00E9
const std::string decomposedE = "e\xCC\x81";  // U+0065 U+0301

std::string times(const std::string& text, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += text;
    return out;
}

class Pins : public OneSimKey {};

TEST_F(Pins, FirstPinIsSetAndThenOpensTheKey) {
    const Fido::Device& device = only({{"pin", nullptr}});
    ASSERT_EQ(device.pinSet, std::optional<bool>(false));
    device.setPin(SecureString("5678"));
    EXPECT_TRUE(sim::keyState(0).pinSet);
    EXPECT_EQ(subcommand("clientPIN.setPIN"), 1u);
    EXPECT_TRUE(opensWith(device, "5678"));
    expectAllClosed();
}

TEST_F(Pins, SettingAPinOnAKeyThatHasOneIsRefusedByTheKey) {
    const Fido::Device& device = only(json::object());
    EXPECT_THROW(device.setPin(SecureString("5678")), Fido::NotAllowedException);
    EXPECT_TRUE(opensWith(device, "1234"));
    expectAllClosed();
}

// libfido2 speaks the newest protocol both sides know; a key with protocol 1
// alone hears the other one.
TEST_F(Pins, ChangeWorksWithBothPinProtocols) {
    for (const json& protocols : {json::array({2, 1}), json::array({1})}) {
        SCOPED_TRACE(protocols.dump());
        const Fido::Device& device = only({{"pinProtocols", protocols}});
        device.changePin(pin, SecureString("98765"));
        EXPECT_EQ(subcommand("clientPIN.changePIN"), 1u);
        EXPECT_FALSE(opensWith(device, "1234"));
        EXPECT_TRUE(opensWith(device, "98765"));
        expectAllClosed();
    }
}

TEST_F(Pins, ChangeWithAWrongOldPinCostsAnAttemptAndKeepsThePin) {
    const Fido::Device& device = only(json::object());
    EXPECT_THROW(device.changePin(wrongPin, SecureString("98765")), Fido::PinInvalidException);
    EXPECT_EQ(sim::keyState(0).pinRetries, 7u);
    EXPECT_TRUE(opensWith(device, "1234"));
    expectAllClosed();
}

// A key that demands a new PIN takes the old one only to change it.
TEST_F(Pins, DemandedChangeBlocksTheListingUntilThePinIsChanged) {
    const Fido::Device& device = only({{"forcePinChange", true}});
    EXPECT_TRUE(device.pinChangeRequired);
    EXPECT_THROW(device.getCredentials(pin), Fido::PinPolicyViolationException);
    EXPECT_EQ(sim::keyState(0).pinRetries, 8u) << "the right PIN costs no attempt";
    // The same PIN again is no change.
    EXPECT_THROW(device.changePin(pin, pin), Fido::PinPolicyViolationException);
    EXPECT_TRUE(sim::keyState(0).pinChangeForced);

    device.changePin(pin, SecureString("24680"));
    EXPECT_FALSE(sim::keyState(0).pinChangeForced);
    EXPECT_TRUE(opensWith(device, "24680"));
    EXPECT_FALSE(listKeys().at(0).pinChangeRequired);
    expectAllClosed();
}

TEST_F(Pins, KeyRefusesAPinItsOwnPolicyForbids) {
    const Fido::Device& device = only({{"pin", nullptr}, {"refusedPins", {"111111"}}});
    EXPECT_THROW(device.setPin(SecureString("111111")), Fido::PinPolicyViolationException);
    EXPECT_FALSE(sim::keyState(0).pinSet);
    device.setPin(SecureString("111112"));
    EXPECT_TRUE(sim::keyState(0).pinSet);
    expectAllClosed();
}

// The key's own minimum holds even for a PIN that reaches it, as one from
// a program that does not read it would.
TEST_F(Pins, KeyRefusesAPinUnderItsMinimum) {
    const Fido::Device& device = only({{"pin", nullptr}, {"minPinLength", 6}});
    fido_dev_t* dev = device.handle.get();
    ASSERT_EQ(fido_dev_open_with_info(dev), FIDO_OK);
    EXPECT_EQ(fido_dev_set_pin(dev, "12345", nullptr), FIDO_ERR_PIN_POLICY_VIOLATION);
    EXPECT_EQ(fido_dev_set_pin(dev, "123456", nullptr), FIDO_OK);
    fido_dev_close(dev);
    EXPECT_TRUE(sim::keyState(0).pinSet);
    expectAllClosed();
}

// Each PIN is judged as it is sent: in Normalization Form C. A PIN that breaks
// a rule never reaches the key.
TEST_F(Pins, NewPinRulesCountCodePointsAfterNormalisationAndBytes) {
    const struct {
        const char* what;
        std::string pin;
        int minPinLength;
        std::optional<Fido::PinRuleBreak> broken;
    } cases[] = {
        {"four composed", times(composedE, 4), 4, std::nullopt},
        {"four decomposed", times(decomposedE, 4), 4, std::nullopt},
        {"four emoji, 16 bytes", times("\xF0\x9F\x94\x91", 4), 4, std::nullopt},
        {"three code points in six bytes", times(composedE, 3), 4, Fido::PinRuleBreak{Rule::TooFewCodePoints, 3, 4}},
        {"three decomposed, nine bytes", times(decomposedE, 3), 4, Fido::PinRuleBreak{Rule::TooFewCodePoints, 3, 4}},
        {"63 bytes", std::string(63, '7'), 4, std::nullopt},
        {"64 bytes", std::string(64, '7'), 4, Fido::PinRuleBreak{Rule::TooManyBytes, 64, 63}},
        // 66 bytes as typed, 44 once composed.
        {"22 decomposed", times(decomposedE, 22), 4, std::nullopt},
        {"32 composed, 64 bytes", times(composedE, 32), 4, Fido::PinRuleBreak{Rule::TooManyBytes, 64, 63}},
        {"not UTF-8",
         "12\xC3\x28"
         "34",
         4, Fido::PinRuleBreak{Rule::NotUtf8, 0, 0}},
        {"lone continuation byte", "1234\x81", 4, Fido::PinRuleBreak{Rule::NotUtf8, 0, 0}},
        {"NUL inside",
         std::string("12\0"
                     "3456",
                     7),
         4, Fido::PinRuleBreak{Rule::ContainsNul, 0, 0}},
        {"five under the key's six", "12345", 6, Fido::PinRuleBreak{Rule::TooFewCodePoints, 5, 6}},
        {"six for the key's six", "123456", 6, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Fido::Device& device = only({{"pin", nullptr}, {"minPinLength", c.minPinLength}});
        EXPECT_EQ(Fido::checkNewPin(c.pin, device.newPinLimits()), c.broken);
        try {
            device.setPin(SecureString(c.pin));
            EXPECT_FALSE(c.broken) << "set";
            EXPECT_TRUE(sim::keyState(0).pinSet);
            EXPECT_EQ(subcommand("clientPIN.setPIN"), 1u);
        } catch (const Fido::PinRuleException& e) {
            ASSERT_TRUE(c.broken) << e.what();
            EXPECT_EQ(e.broken(), *c.broken);
            EXPECT_EQ(subcommand("clientPIN.setPIN"), 0u) << "the key was asked";
            EXPECT_FALSE(sim::keyState(0).pinSet);
        }
        expectAllClosed();
    }
}

TEST_F(Pins, NewPinBreakingARuleOnChangeLeavesTheOldPin) {
    const Fido::Device& device = only({{"minPinLength", 6}});
    EXPECT_THROW(device.changePin(pin, SecureString("12345")), Fido::PinRuleException);
    EXPECT_EQ(subcommand("clientPIN.changePIN"), 0u);
    EXPECT_TRUE(opensWith(device, "1234"));
    expectAllClosed();
}

// The key was given the PIN composed, as CTAP 2.1 sends it; it is typed
// decomposed, as some keyboards and input methods write it.
TEST_F(Pins, DecomposedPinOpensAKeyWhosePinWasSetComposed) {
    const std::string composed = "caf" + composedE + "1";
    const std::string decomposed = "caf" + decomposedE + "1";
    const Fido::Device& device = only({{"pin", nullptr}});
    device.setPin(SecureString(composed));
    EXPECT_TRUE(opensWith(device, decomposed));
    EXPECT_EQ(sim::keyState(0).pinRetries, 8u);

    // And a key given the PIN by the scenario, composed, the other way round.
    const Fido::Device& other = only({{"pin", composed}});
    EXPECT_TRUE(opensWith(other, decomposed));
    other.changePin(SecureString(decomposed), SecureString(composed + "2"));
    EXPECT_EQ(sim::keyState(0).pinRetries, 8u);
    expectAllClosed();
}

// A PIN of fewer than 4 code points can never be a key's: it is a wrong PIN
// that costs no attempt, in the listing, the deletion and a change.
TEST_F(Pins, PinUnderFourCodePointsIsAWrongPinThatCostsNoAttempt) {
    const Fido::Device& device = only({{"credentials", {{{"rpId", "example.com"}, {"credentialId", "A1A1"}}}}});
    const std::vector<Fido::Credential> list = device.getCredentials(pin);
    const std::uint64_t reportsBefore = sim::counters(0).reportsIn;
    for (const std::string& typed : {std::string("12"), std::string(""), times(decomposedE, 3)}) {
        SCOPED_TRACE(typed);
        const SecureString shortPin(typed);
        EXPECT_THROW(device.getCredentials(shortPin), Fido::PinInvalidException);
        EXPECT_THROW(list[0].remove(shortPin), Fido::PinInvalidException);
        EXPECT_THROW(device.changePin(shortPin, SecureString("98765")), Fido::PinInvalidException);
    }
    EXPECT_EQ(sim::counters(0).reportsIn, reportsBefore) << "the key was sent something";
    EXPECT_EQ(sim::keyState(0).pinRetries, 8u);
    EXPECT_EQ(sim::keyState(0).consecutiveWrongPins, 0u);
    expectAllClosed();
}

TEST_F(Pins, GetInfoFactsAreReadWithTheFirmwareVersion) {
    const Fido::Device& fresh = only({{"pin", nullptr}, {"minPinLength", 6}, {"forcePinChange", true}});
    EXPECT_EQ(fresh.minPinLength, 6u);
    EXPECT_TRUE(fresh.pinChangeRequired);
    EXPECT_EQ(fresh.pinSet, std::optional<bool>(false));
    EXPECT_EQ(fresh.newPinLimits().minCodePoints, 6u);
    EXPECT_EQ(fresh.credentialSlotsLeft, 256);

    // A CTAP 2.0 key tells none of the CTAP 2.1 facts.
    const Fido::Device& old = only({{"pinUvAuthToken", false}});
    EXPECT_EQ(old.minPinLength, 0u);
    EXPECT_FALSE(old.pinChangeRequired);
    EXPECT_EQ(old.pinSet, std::optional<bool>(true));
    EXPECT_EQ(old.credentialSlotsLeft, -1);
    EXPECT_EQ(old.newPinLimits().minCodePoints, 4u);
}

// The rule broken is named with its numbers, and the PIN is nowhere in it.
TEST(PinRuleMessages, NameTheRuleAndNumbersButNeverThePin) {
    const Fido::PinRuleException e(Fido::PinRuleBreak{Rule::TooFewCodePoints, 3, 6});
    EXPECT_STREQ(e.what(), "new PIN: 3 code points, at least 6");
    const std::string secret = "s3cr3tPIN";
    try {
        Fido::PinCopy::newPin(secret + std::string(60, 'x'), Fido::PinLimits{});
        ADD_FAILURE() << "no exception";
    } catch (const Fido::PinRuleException& thrown) {
        EXPECT_EQ(std::string(thrown.what()).find(secret), std::string::npos);
        EXPECT_STREQ(thrown.what(), "new PIN: 69 bytes, at most 63");
    }
}

TEST(PinRuleMessages, KeysMaximumInCodePointsIsTheLastRule) {
    Fido::PinLimits limits;
    limits.maxCodePoints = 8;
    EXPECT_EQ(Fido::checkNewPin("123456789", limits), (Fido::PinRuleBreak{Rule::TooManyCodePoints, 9, 8}));
    EXPECT_EQ(Fido::checkNewPin(times(composedE, 8), limits), std::nullopt);
}

}  // namespace
