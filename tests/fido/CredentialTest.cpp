// Listing a key's discoverable credentials and deleting one, with its PIN.
#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "fido/Exception.h"
#include "secret/SecureString.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::key;
using fidotest::kTokenKept;
using fidotest::OneSimKey;
using nlohmann::json;

json credential(const char* rpId, const char* id, const json& names = json::object()) {
    json c = {{"rpId", rpId}, {"credentialId", id}};
    c.update(names);
    return c;
}

std::vector<unsigned char> bytes(std::initializer_list<unsigned char> b) { return b; }

std::vector<std::vector<unsigned char>> idsHeld(std::size_t index) {
    std::vector<std::vector<unsigned char>> ids;
    for (const sim::StoredCredential& c : sim::keyState(index).credentials)
        ids.emplace_back(c.credentialId.begin(), c.credentialId.end());
    return ids;
}

class Credentials : public OneSimKey {};

// alice and bob under example.com, carol under github.com, listed in between.
const json threeCredentials = json::array({
    credential("example.com", "A1A1", {{"userName", "alice"}, {"displayName", "Alice"}}),
    credential("github.com", "C3C3C3", {{"userName", "carol"}, {"displayName", "Carol"}}),
    credential("example.com", "B2", {{"userName", "bob"}, {"displayName", "Bob"}}),
});

TEST_F(Credentials, NoneGivesEmptyListAndClosesTheKey) {
    const Fido::Device& device = only(json::object());
    EXPECT_TRUE(device.getCredentials(pin).empty());
    expectAllClosed();
}

TEST_F(Credentials, GroupedByRelyingPartyInTheKeysOrder) {
    const Fido::Device& device = only({{"credentials", threeCredentials}});

    const std::vector<Fido::Credential> list = device.getCredentials(pin);

    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].rpId, "example.com");
    EXPECT_EQ(list[0].credentialId, bytes({0xA1, 0xA1}));
    EXPECT_EQ(list[0].userName, "alice");
    EXPECT_EQ(list[0].displayName, "Alice");
    EXPECT_EQ(list[1].rpId, "example.com");
    EXPECT_EQ(list[1].credentialId, bytes({0xB2}));
    EXPECT_EQ(list[1].userName, "bob");
    EXPECT_EQ(list[2].rpId, "github.com");
    EXPECT_EQ(list[2].credentialId, bytes({0xC3, 0xC3, 0xC3}));
    EXPECT_EQ(list[2].displayName, "Carol");
    for (const Fido::Credential& c : list) EXPECT_EQ(c.device, &device);
    expectAllClosed();
}

TEST_F(Credentials, MissingNamesBecomeEmptyStrings) {
    const Fido::Device& device =
        only({{"credentials", json::array({credential("example.com", "0102"),
                                           credential("example.com", "0304", {{"userName", "dave"}})})}});
    const std::vector<Fido::Credential> list = device.getCredentials(pin);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].userName, "");
    EXPECT_EQ(list[0].displayName, "");
    EXPECT_EQ(list[1].userName, "dave");
    EXPECT_EQ(list[1].displayName, "");
}

// The PIN is sent once for a token kept for the whole listing, or else once
// for the relying parties and once per relying party.
TEST_F(Credentials, ListingTakesOneTokenOrOnePlusOnePerRelyingParty) {
    for (int rps = 1; rps <= 3; ++rps) {
        SCOPED_TRACE(rps);
        json creds = json::array();
        for (int i = 0; i < rps; ++i) {
            const std::string rp = "rp" + std::to_string(i) + ".example";
            creds.push_back(credential(rp.c_str(), "0A0B"));
            creds.push_back(credential(rp.c_str(), "0C0D"));
        }
        const Fido::Device& device = only({{"credentials", creds}});
        const std::uint64_t before = sim::counters(0).pinTokens;

        EXPECT_EQ(device.getCredentials(pin).size(), 2u * rps);

        EXPECT_EQ(sim::counters(0).pinTokens - before, kTokenKept ? 1u : 1u + rps);
        EXPECT_EQ(fidotest::count(sim::counters(0).subcommands, "credentialManagement.enumerateRPsBegin"), 1u);
        EXPECT_EQ(fidotest::count(sim::counters(0).subcommands, "credentialManagement.enumerateCredentialsBegin"),
                  static_cast<std::uint64_t>(rps));
    }
}

// Failures of the relying-party read come out as their exceptions, leave the
// credentials alone and close the key.
TEST_F(Credentials, PinAndKeyFailuresThrowTheirExceptions) {
    struct Case {
        const char* what;
        json fields;
        const SecureString& pin;
        std::type_index type;
        const char* message;
    };
    const Case cases[] = {
        {"wrong PIN", json::object(), wrongPin, typeid(Fido::PinInvalidException),
         LISTING_PIN_CALL ": FIDO_ERR_PIN_INVALID"},
        {"blocked PIN",
         {{"pinRetries", 0}},
         pin,
         typeid(Fido::PinBlockedException),
         LISTING_PIN_CALL ": FIDO_ERR_PIN_BLOCKED"},
        {"no PIN",
         {{"pin", nullptr}},
         pin,
         typeid(Fido::PinNotSetException),
         LISTING_PIN_CALL ": FIDO_ERR_PIN_NOT_SET"},
        {"user action time-out",
         {{"faults", {{"userActionTimeout", true}}}},
         pin,
         typeid(Fido::UserActionTimeoutException),
         "fido_credman_get_dev_rp: FIDO_ERR_USER_ACTION_TIMEOUT"},
        {"key gone",
         {{"faults", {{"unplugAfterOpens", 2}}}},  // build, vendor channel
         pin,
         typeid(Fido::NotOpenedException),
         "fido_dev_open_with_info: FIDO_ERR_INTERNAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json fields = c.fields;
        fields["credentials"] = threeCredentials;
        const Fido::Device& device = only(fields);
        try {
            device.getCredentials(c.pin);
            ADD_FAILURE() << "no exception";
        } catch (const Fido::Exception& e) {
            EXPECT_EQ(std::type_index(typeid(e)), c.type);
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(sim::keyState(0).credentials.size(), 3u);
        expectAllClosed();
    }
}

TEST_F(Credentials, WrongPinCostsOneRetry) {
    const Fido::Device& device = only({{"credentials", threeCredentials}});
    EXPECT_THROW(device.getCredentials(wrongPin), Fido::PinInvalidException);
    EXPECT_EQ(sim::keyState(0).pinRetries, 7u);
}

TEST_F(Credentials, ThirdWrongPinInARowBlocksPinAuthentication) {
    const Fido::Device& device = only({{"credentials", threeCredentials}});
    EXPECT_THROW(device.getCredentials(wrongPin), Fido::PinInvalidException);
    EXPECT_THROW(device.getCredentials(wrongPin), Fido::PinInvalidException);
    EXPECT_THROW(device.getCredentials(wrongPin), Fido::AuthBlockedException);
    expectAllClosed();
}

TEST_F(Credentials, DeletionWithTheRightPinRemovesExactlyThatCredential) {
    const Fido::Device& device = only({{"credentials", threeCredentials}});
    const std::vector<Fido::Credential> before = device.getCredentials(pin);
    const std::uint64_t opens = fidotest::fidoOpens(0);
    const std::uint64_t tokens = sim::counters(0).pinTokens;

    before[1].remove(pin);  // bob

    EXPECT_EQ(fidotest::fidoOpens(0) - opens, 1u);
    EXPECT_EQ(sim::counters(0).pinTokens - tokens, 1u);

    EXPECT_EQ(idsHeld(0), (std::vector<std::vector<unsigned char>>{bytes({0xA1, 0xA1}), bytes({0xC3, 0xC3, 0xC3})}));
    expectAllClosed();
    const std::vector<Fido::Credential> after = device.getCredentials(pin);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].userName, "alice");
    EXPECT_EQ(after[1].userName, "carol");
}

TEST_F(Credentials, DeletionWithAWrongPinDeletesNothing) {
    const Fido::Device& device = only({{"credentials", threeCredentials}});
    const std::vector<Fido::Credential> list = device.getCredentials(pin);
    const std::uint64_t deletesBefore =
        fidotest::count(sim::counters(0).subcommands, "credentialManagement.deleteCredential");
    try {
        list[0].remove(wrongPin);
        ADD_FAILURE() << "no exception";
    } catch (const Fido::PinInvalidException& e) {
        EXPECT_STREQ(e.what(), "fido_credman_del_dev_rk: FIDO_ERR_PIN_INVALID");
    }
    EXPECT_EQ(sim::keyState(0).credentials.size(), 3u);
    EXPECT_EQ(sim::keyState(0).pinRetries, 7u);
    EXPECT_EQ(fidotest::count(sim::counters(0).subcommands, "credentialManagement.deleteCredential"), deletesBefore);
    expectAllClosed();
}

// A PIN with a NUL byte would reach libfido2 cut short: "1234" and a NUL and
// more is refused before the key hears of it, though the key's PIN is "1234".
TEST_F(Credentials, PinWithNulByteIsRefusedWithoutCostingAnAttempt) {
    const Fido::Device& device = only({{"credentials", threeCredentials}});
    const std::vector<Fido::Credential> list = device.getCredentials(pin);
    const std::uint64_t opens = fidotest::fidoOpens(0);
    const sim::Counters before = sim::counters(0);
    const std::string typed(
        "1234\0"
        "5678",
        9);
    const SecureString nulPin(typed);
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"listing", [&] { device.getCredentials(nulPin); }, LISTING_PIN_CALL ": FIDO_ERR_INVALID_ARGUMENT"},
        {"deletion", [&] { list[0].remove(nulPin); }, "fido_credman_del_dev_rk: FIDO_ERR_INVALID_ARGUMENT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const Fido::Exception& e) {
            EXPECT_EQ(std::type_index(typeid(e)), std::type_index(typeid(Fido::Exception)));
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(fidotest::fidoOpens(0), opens) << "the key was opened";
    EXPECT_EQ(sim::counters(0).reportsIn, before.reportsIn) << "the key was sent something";
    EXPECT_EQ(sim::keyState(0).pinRetries, 8u);
    EXPECT_EQ(sim::keyState(0).credentials.size(), 3u);
    expectAllClosed();
}

// CTAP2 takes at most 63 bytes of PIN. A key whose PIN is that long is listed
// and a credential deleted with it; one byte more, or the 256 bytes the PIN
// reader keeps of a longer line, is answered as a wrong PIN before the key
// hears of it, so no attempt is spent on a PIN that can never be right.
TEST_F(Credentials, PinOverSixtyThreeBytesIsAWrongPinThatCostsNoAttempt) {
    const std::string longest = "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXY";
    ASSERT_EQ(longest.size(), 63u);
    const Fido::Device& device = only({{"pin", longest}, {"credentials", threeCredentials}});
    const SecureString longestPin(longest);
    const std::vector<Fido::Credential> list = device.getCredentials(longestPin);
    ASSERT_EQ(list.size(), 3u);

    const std::uint64_t opens = fidotest::fidoOpens(0);
    const sim::Counters before = sim::counters(0);
    const SecureString oneMore(longest + "Z");
    const SecureString lineKept(std::string(256, '7'));
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"64 bytes, listing", [&] { device.getCredentials(oneMore); }, LISTING_PIN_CALL ": FIDO_ERR_PIN_INVALID"},
        {"64 bytes, deletion", [&] { list[0].remove(oneMore); }, "fido_credman_del_dev_rk: FIDO_ERR_PIN_INVALID"},
        {"256 bytes, listing", [&] { device.getCredentials(lineKept); }, LISTING_PIN_CALL ": FIDO_ERR_PIN_INVALID"},
        {"256 bytes, deletion", [&] { list[0].remove(lineKept); }, "fido_credman_del_dev_rk: FIDO_ERR_PIN_INVALID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const Fido::PinInvalidException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(fidotest::fidoOpens(0), opens) << "the key was opened";
    EXPECT_EQ(sim::counters(0).reportsIn, before.reportsIn) << "the key was sent something";
    EXPECT_EQ(sim::keyState(0).pinRetries, 8u);

    list[1].remove(longestPin);
    EXPECT_EQ(sim::keyState(0).credentials.size(), 2u);
    EXPECT_EQ(sim::keyState(0).pinRetries, 8u);
    expectAllClosed();
}

// A credential built from an ID the key no longer holds: the key's refusal
// comes back as the mapped deletion failure.
TEST_F(Credentials, DeletingAnUnknownCredentialThrowsTheKeysAnswer) {
    const Fido::Device& device = only({{"credentials", threeCredentials}});
    const Fido::Credential ghost(device, bytes({0xEE, 0xEE}), "example.com", "", "");
    try {
        ghost.remove(pin);
        ADD_FAILURE() << "no exception";
    } catch (const Fido::Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("fido_credman_del_dev_rk: FIDO_ERR_", 0), 0u) << e.what();
    }
    EXPECT_EQ(sim::keyState(0).credentials.size(), 3u);
    expectAllClosed();
}

}  // namespace
