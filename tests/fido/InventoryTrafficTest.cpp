// Every request the whole inventory (metadata, relying parties, credentials)
// sends to a key once the key is found: opens, CTAPHID requests, CTAP2
// commands and their subcommands, counted by the simulated key. Where
// libfido2 keeps a PIN token, that is a one-token client's least: one open
// (CTAPHID INIT and authenticatorGetInfo), one key agreement, one token, the
// metadata where authenticatorGetInfo did not give the room left, then the
// enumeration, one request a relying party and one a credential. Otherwise
// each of the metadata, the relying parties and every relying party's
// credentials takes a key agreement and a token of its own.
// The numbers come from the scenario's shape, not from a run.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fido/CredentialInventory.h"
#include "secret/SecureString.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::kTokenKept;
using fidotest::OneSimKey;
using nlohmann::json;
using Counts = std::map<std::string, std::uint64_t>;

struct Shape {
    std::uint64_t relyingParties;
    std::uint64_t perRelyingParty;
};

json credentials(const Shape& shape) {
    return fidotest::turnTakingCredentials(static_cast<int>(shape.relyingParties * shape.perRelyingParty),
                                           static_cast<int>(shape.relyingParties));
}

struct Traffic {
    std::uint64_t fidoOpens = 0;
    std::uint64_t hidapiOpens = 0;
    std::uint64_t keyAgreements = 0;
    std::uint64_t pinTokens = 0;
    Counts ctaphid;
    Counts ctap2;
    Counts subcommands;

    void cbor(const std::string& command, const std::string& subcommand) {
        ++ctaphid["CBOR"];
        ++ctap2[command];
        ++subcommands[subcommand];
    }
    void open() {
        ++fidoOpens;
        ++ctaphid["INIT"];
        ++ctaphid["CBOR"];
        ++ctap2["authenticatorGetInfo"];
    }
    void token(const std::string& tokenRequest) {
        cbor("authenticatorClientPIN", "clientPIN.getKeyAgreement");
        ++keyAgreements;
        cbor("authenticatorClientPIN", tokenRequest);
        ++pinTokens;
    }
    void credentialManagement(const std::string& subcommand, std::uint64_t times = 1) {
        for (std::uint64_t i = 0; i < times; ++i)
            cbor("authenticatorCredentialManagement", "credentialManagement." + subcommand);
    }
};

Traffic inventoryTraffic(const Shape& shape, bool tokenKept, const fidotest::TokenKeyKind& kind) {
    Traffic t;
    t.open();
    t.token(kind.tokenRequest);  // the one kept for everything, or the metadata's or the relying parties' own
    // The metadata only where getInfo did not give the room left.
    if (!kind.roomInGetInfo) {
        t.credentialManagement("getCredsMetadata");
        if (!tokenKept) t.token(kind.tokenRequest);
    }
    t.credentialManagement("enumerateRPsBegin");
    t.credentialManagement("enumerateRPsGetNextRP", shape.relyingParties - 1);
    for (std::uint64_t rp = 0; rp < shape.relyingParties; ++rp) {
        if (!tokenKept) t.token(kind.tokenRequest);
        t.credentialManagement("enumerateCredentialsBegin");
        t.credentialManagement("enumerateCredentialsGetNextCredential", shape.perRelyingParty - 1);
    }
    return t;
}

Counts since(const Counts& before, const Counts& now) {
    Counts out;
    for (const auto& [name, n] : now) {
        const std::uint64_t added = n - fidotest::count(before, name);
        if (added != 0) out[name] = added;
    }
    return out;
}

Traffic since(const sim::Counters& before) {
    const sim::Counters& now = sim::counters(0);
    Traffic t;
    t.fidoOpens = fidotest::fidoOpens(0) - fidotest::valueOr0(before.opens, sim::Opener::Fido);
    t.hidapiOpens = fidotest::hidapiOpens(0) - fidotest::valueOr0(before.opens, sim::Opener::Hidapi);
    t.keyAgreements = now.keyAgreements - before.keyAgreements;
    t.pinTokens = now.pinTokens - before.pinTokens;
    t.ctaphid = since(before.ctaphid, now.ctaphid);
    t.ctap2 = since(before.ctap2, now.ctap2);
    t.subcommands = since(before.subcommands, now.subcommands);
    // Some libfido2 versions send credential management as the prototype
    // command 0x41: the same request.
    if (const auto it = t.ctap2.find("prototypeCredentialManagement"); it != t.ctap2.end()) {
        t.ctap2["authenticatorCredentialManagement"] += it->second;
        t.ctap2.erase(it);
    }
    return t;
}

std::uint64_t total(const Counts& counts) {
    std::uint64_t sum = 0;
    for (const auto& [name, n] : counts) sum += n;
    return sum;
}

class InventoryTraffic : public OneSimKey {};

TEST_F(InventoryTraffic, InventoryOf100CredentialsIn25RelyingPartiesSendsNoMoreThanItNeeds) {
    const Shape shape{25, 4};
    for (const auto& c : fidotest::kTokenKeyKinds) {
        SCOPED_TRACE(c.what);
        json fields = c.fields;
        fields["credentials"] = credentials(shape);
        const Fido::Device& device = only(fields);

        const sim::Counters before = sim::counters(0);
        const Fido::CredentialInventory inventory = device.readInventory(pin, true);
        const Traffic sent = since(before);

        ASSERT_EQ(inventory.credentials.size(), shape.relyingParties * shape.perRelyingParty);
        const Traffic least = inventoryTraffic(shape, kTokenKept, c);
        EXPECT_EQ(sent.fidoOpens, least.fidoOpens);
        EXPECT_EQ(sent.hidapiOpens, least.hidapiOpens);
        EXPECT_EQ(sent.keyAgreements, least.keyAgreements);
        EXPECT_EQ(sent.pinTokens, least.pinTokens);
        EXPECT_EQ(sent.ctaphid, least.ctaphid);
        EXPECT_EQ(sent.ctap2, least.ctap2);
        EXPECT_EQ(sent.subcommands, least.subcommands);
        // The sums: getInfo, a key agreement and a token for each of the
        // calls that take one (1, or 1 + 25, and 1 more for the metadata),
        // the metadata where getInfo did not give the room left, and one
        // request a relying party and one a credential (25 + 100). On the
        // CTAP 2.1 key, 128 CTAP2 commands with a kept token, 178 without;
        // the CTAPHID INIT comes on top.
        const std::uint64_t metadata = c.roomInGetInfo ? 0 : 1;
        const std::uint64_t tokens = kTokenKept ? 1 : 1 + metadata + shape.relyingParties;
        const std::uint64_t enumeration = shape.relyingParties * (1 + shape.perRelyingParty);
        EXPECT_EQ(total(sent.ctap2), 1 + 2 * tokens + metadata + enumeration);
        EXPECT_EQ(total(sent.ctaphid), 1 + total(sent.ctap2));
        expectAllClosed();
    }
}

}  // namespace
