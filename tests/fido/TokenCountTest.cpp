// What a listing, the whole inventory and a deletion cost the key in key
// agreements and PIN tokens, on a key with 25 relying parties. Where libfido2
// can keep a token (fido_dev_get_puat) the listing and the inventory take one
// for everything; otherwise one for the metadata, one for the relying parties
// and one for each relying party. A deletion takes a token of its own from the
// PIN typed to confirm it.
#include <fido.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fido/CredentialInventory.h"
#include "fido/Exception.h"
#include "secret/SecureString.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::key;
using fidotest::kTokenKept;
using fidotest::OneSimKey;
using fidotest::turnTakingCredentials;
using nlohmann::json;

std::size_t relyingPartiesIn(const json& keyFields) {
    std::set<std::string> ids;
    for (const json& c : keyFields["credentials"]) ids.insert(c["rpId"].get<std::string>());
    return ids.size();
}

struct Cost {
    std::uint64_t tokens;
    std::uint64_t keyAgreements;
};

Cost costSince(const sim::Counters& before) {
    const sim::Counters& now = sim::counters(0);
    return {now.pinTokens - before.pinTokens, now.keyAgreements - before.keyAgreements};
}

class TokenCount : public OneSimKey {};

// The listing of 25 relying parties and a deletion, on a CTAP 2.1 key and on
// a CTAP 2.0 key (no pinUvAuthToken: libfido2 takes the kept token with
// getPinToken, and the calls go as the preview command).
TEST_F(TokenCount, ListingAndDeletionOf25RelyingParties) {
    for (const auto& c : fidotest::kTokenKeyKinds) {
        SCOPED_TRACE(c.what);
        json fields = c.fields;
        fields["credentials"] = turnTakingCredentials(100, 25);
        fields["costs"] = {{"pinTokenMs", 3}, {"keyAgreementMs", 2}};
        const Fido::Device& device = only(fields);
        const std::uint64_t relyingParties = relyingPartiesIn(fields);
        ASSERT_EQ(relyingParties, 25u);
        const std::uint64_t listingTokens = kTokenKept ? 1 : 1 + relyingParties;

        sim::Counters before = sim::counters(0);
        std::uint64_t clock = sim::virtualTimeMs();
        const std::vector<Fido::Credential> list = device.getCredentials(pin);
        ASSERT_EQ(list.size(), 100u);
        const Cost listing = costSince(before);
        EXPECT_EQ(listing.tokens, listingTokens);
        EXPECT_EQ(listing.keyAgreements, listingTokens);
        EXPECT_EQ(fidotest::count(sim::counters(0).subcommands, c.tokenRequest), listingTokens);
        // Each key agreement and token costs the key's work, seen on the clock.
        EXPECT_EQ(sim::virtualTimeMs() - clock, listing.tokens * 3 + listing.keyAgreements * 2);
        expectAllClosed();

        before = sim::counters(0);
        clock = sim::virtualTimeMs();
        list[37].remove(pin);
        const Cost deletion = costSince(before);
        EXPECT_EQ(deletion.tokens, 1u);
        EXPECT_EQ(deletion.keyAgreements, 1u);
        EXPECT_EQ(sim::virtualTimeMs() - clock, 3u + 2u);
        EXPECT_EQ(sim::keyState(0).credentials.size(), 99u);
        expectAllClosed();
    }
}

// The whole inventory, metadata included, of the same keys: with a kept token
// the metadata, the relying parties and every credential take one token;
// otherwise the metadata takes one more than the listing.
TEST_F(TokenCount, InventoryWithMetadataOf25RelyingParties) {
    for (const auto& c : fidotest::kTokenKeyKinds) {
        SCOPED_TRACE(c.what);
        json fields = c.fields;
        fields["credentials"] = turnTakingCredentials(100, 25);
        const Fido::Device& device = only(fields);
        const std::uint64_t relyingParties = relyingPartiesIn(fields);
        // Without a kept token, the metadata takes one of its own where it
        // is asked for.
        const std::uint64_t metadataRequests = c.roomInGetInfo ? 0 : 1;
        const std::uint64_t tokens = kTokenKept ? 1 : 1 + metadataRequests + relyingParties;

        const sim::Counters before = sim::counters(0);
        const Fido::CredentialInventory inventory = device.readInventory(pin, true);
        ASSERT_EQ(inventory.credentials.size(), 100u);
        ASSERT_TRUE(inventory.metadata.has_value());
        EXPECT_EQ(inventory.metadata->stored, 100u);
        EXPECT_EQ(inventory.metadata->remaining, 156u);
        const Cost cost = costSince(before);
        EXPECT_EQ(cost.tokens, tokens);
        EXPECT_EQ(cost.keyAgreements, tokens);
        EXPECT_EQ(fidotest::count(sim::counters(0).subcommands, c.tokenRequest), tokens);
        EXPECT_EQ(fidotest::count(sim::counters(0).subcommands, "credentialManagement.getCredsMetadata"),
                  metadataRequests);
        expectAllClosed();
    }
}

#ifdef KELVORO_HAVE_FIDO_PUAT

// libfido2 keeps the token on the device object until it is cleared; every
// way out of the listing clears it.
TEST_F(TokenCount, ListingLeavesNoTokenOnTheDeviceObject) {
    const struct {
        const char* what;
        json fields;
        const SecureString& pin;
    } cases[] = {
        {"listed", {{"credentials", turnTakingCredentials(8, 2)}}, pin},
        {"no credentials", json::object(), pin},
        {"wrong PIN", {{"credentials", turnTakingCredentials(8, 2)}}, wrongPin},
        {"failure after the token",
         {{"credentials", turnTakingCredentials(8, 2)}, {"faults", {{"userActionTimeout", true}}}},
         pin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Fido::Device& device = only(c.fields);
        try {
            device.getCredentials(c.pin);
        } catch (const Fido::Exception&) {
        }
        EXPECT_EQ(fido_dev_puat_ptr(device.handle.get()), nullptr);
        EXPECT_EQ(fido_dev_puat_len(device.handle.get()), 0u);
        expectAllClosed();
    }
}

#endif

}  // namespace
