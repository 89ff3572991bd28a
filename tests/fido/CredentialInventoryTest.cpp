// The whole inventory of a key's discoverable credentials: metadata, every
// field of each credential, and the relying parties whose credentials cannot
// be read, which are skipped and named instead of failing the listing.
#include <openssl/sha.h>

#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "fido/CredentialInventory.h"
#include "fido/Exception.h"
#include "secret/SecureString.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::OneSimKey;
using nlohmann::json;
using Reason = Fido::UnreadableRelyingParty::Reason;
using ByteString = std::vector<unsigned char>;

// 46 bytes: a key that shortens IDs keeps "…" and its last 29 bytes.
const std::string longRp = "very-long-relying-party-identifier.example.net";
const std::string longRpShortened = "\xE2\x80\xA6-party-identifier.example.net";
// 32 bytes: kept whole.
const std::string rp32 = "thirty-two-bytes-id.example.test";

ByteString sha256(const std::string& text) {
    ByteString digest(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return digest;
}

// The first 16 bytes of the SHA-256 of text: a hash of the wrong length.
ByteString halfSha256(const std::string& text) {
    ByteString digest = sha256(text);
    digest.resize(16);
    return digest;
}

json credential(const std::string& rpId, const char* id, const char* user) {
    return {{"rpId", rpId}, {"credentialId", id}, {"userName", user}};
}

std::vector<std::string> usersOf(const std::vector<Fido::Credential>& list) {
    std::vector<std::string> users;
    for (const Fido::Credential& c : list) users.push_back(c.userName);
    return users;
}

std::uint64_t requests(const char* subcommand) { return fidotest::count(sim::counters(0).subcommands, subcommand); }

class Inventory : public OneSimKey {};

// A relying party between two others, with a long ID, on keys that keep it
// whole, shorten it, or shorten it and hash the shortened form.
TEST_F(Inventory, RelyingPartyWithShortenedIdIsSkippedAndNamed) {
    const json creds = json::array({
        credential("example.com", "A1", "alice"),
        credential(longRp, "B2", "bob"),
        credential(rp32, "C3", "carol"),
        credential(longRp, "D4", "dave"),
    });
    const struct {
        const char* what;
        json fields;
        std::vector<std::string> listed;
        std::vector<Fido::UnreadableRelyingParty> unreadable;
        std::uint64_t credentialRequests;
    } cases[] = {
        {"ID kept whole", json::object(), {"alice", "bob", "dave", "carol"}, {}, 3},
        {"ID shortened",
         {{"shortensRpIds", true}},
         {"alice", "carol"},
         {{longRpShortened, sha256(longRp), Reason::ShortenedId}},
         2},
        {"ID shortened and hashed so",
         {{"shortensRpIds", true}, {"faults", {{"hashesShortenedRpIds", true}}}},
         {"alice", "carol"},
         {{longRpShortened, sha256(longRpShortened), Reason::NoCredentialsAnswered}},
         3},
        // A hash that is not 32 bytes is no SHA-256 of the ID, though it
        // begins as one: nothing is asked by an ID the key did not vouch for.
        {"every hash 16 bytes long",
         {{"faults", {{"rpIdHashBytes", 16}}}},
         {},
         {{"example.com", halfSha256("example.com"), Reason::ShortenedId},
          {longRp, halfSha256(longRp), Reason::ShortenedId},
          {rp32, halfSha256(rp32), Reason::ShortenedId}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json fields = c.fields;
        fields["credentials"] = creds;
        const Fido::Device& device = only(fields);
        const std::uint64_t before = requests("credentialManagement.enumerateCredentialsBegin");

        const Fido::CredentialInventory inventory = device.readInventory(pin, false);

        EXPECT_EQ(usersOf(inventory.credentials), c.listed);
        ASSERT_EQ(inventory.unreadable.size(), c.unreadable.size());
        for (std::size_t i = 0; i < c.unreadable.size(); ++i) {
            EXPECT_EQ(inventory.unreadable[i].rpId, c.unreadable[i].rpId);
            EXPECT_EQ(inventory.unreadable[i].rpIdHash, c.unreadable[i].rpIdHash);
            EXPECT_EQ(inventory.unreadable[i].reason, c.unreadable[i].reason);
        }
        // A shortened ID whose hash gives it away is not asked for at all.
        EXPECT_EQ(requests("credentialManagement.enumerateCredentialsBegin") - before, c.credentialRequests);
        EXPECT_EQ(sim::keyState(0).credentials.size(), 4u);
        expectAllClosed();
    }
}

// The dialogue's listing hands the skipped relying parties up beside the
// credentials; the plain listing leaves them out.
TEST_F(Inventory, DialogueListingHandsUpWhatItSkipped) {
    const Fido::Device& device = only(
        {{"shortensRpIds", true},
         {"credentials", json::array({credential(longRp, "B2", "bob"), credential("example.com", "A1", "alice")})}});
    std::vector<Fido::UnreadableRelyingParty> unreadable;
    const std::vector<Fido::Credential> list = device.getCredentials(pin, unreadable);
    EXPECT_EQ(usersOf(list), std::vector<std::string>{"alice"});
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].rpId, longRpShortened);
    EXPECT_EQ(usersOf(device.getCredentials(pin)), std::vector<std::string>{"alice"});
    expectAllClosed();
}

// A key whose only relying party is unreadable gives an empty list, not a
// failure, and says which one it could not read.
TEST_F(Inventory, OnlyRelyingPartyShortenedGivesEmptyListAndTheName) {
    const Fido::Device& device =
        only({{"shortensRpIds", true}, {"credentials", json::array({credential(longRp, "B2", "bob")})}});
    const Fido::CredentialInventory inventory = device.readInventory(pin, true);
    EXPECT_TRUE(inventory.credentials.empty());
    ASSERT_EQ(inventory.unreadable.size(), 1u);
    ASSERT_TRUE(inventory.metadata.has_value());
    EXPECT_EQ(inventory.metadata->stored, 1u);
    expectAllClosed();
}

// Every field a key gives of a credential, and the metadata when asked for.
TEST_F(Inventory, CarriesMetadataAndEveryFieldOfEachCredential) {
    const json creds = json::array({
        {{"rpId", "example.com"},
         {"rpName", "Example Corp"},
         {"userId", "0102FF"},
         {"userName", "alice"},
         {"displayName", "Alice"},
         {"credentialId", "00112233445566778899AABBCCDDEEFF00112233"},
         {"credProtect", 3}},
        {{"rpId", "example.com"}, {"credentialId", "0A"}, {"credProtect", 1}},
        {{"rpId", "github.com"}, {"userName", "carol"}, {"credentialId", "C3C3"}},
    });
    const Fido::Device& device = only({{"credentials", creds}});

    const Fido::CredentialInventory inventory = device.readInventory(pin, true);

    ASSERT_TRUE(inventory.metadata.has_value());
    EXPECT_EQ(inventory.metadata->stored, 3u);
    EXPECT_EQ(inventory.metadata->remaining, 253u);
    EXPECT_TRUE(inventory.unreadable.empty());
    ASSERT_EQ(inventory.credentials.size(), 3u);
    const Fido::Credential& alice = inventory.credentials[0];
    EXPECT_EQ(alice.rpId, "example.com");
    EXPECT_EQ(alice.rpName, "Example Corp");
    EXPECT_EQ(alice.userId, (ByteString{0x01, 0x02, 0xFF}));
    EXPECT_EQ(alice.userName, "alice");
    EXPECT_EQ(alice.displayName, "Alice");
    EXPECT_EQ(alice.credentialId, (ByteString{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                              0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00, 0x11, 0x22, 0x33}));
    EXPECT_EQ(alice.credProtect, std::optional<int>(3));
    const Fido::Credential& second = inventory.credentials[1];
    EXPECT_EQ(second.rpName, "Example Corp") << "the relying party's name goes with each of its credentials";
    EXPECT_TRUE(second.userId.empty());
    EXPECT_EQ(second.credProtect, std::optional<int>(1));
    const Fido::Credential& carol = inventory.credentials[2];
    EXPECT_EQ(carol.rpId, "github.com");
    EXPECT_EQ(carol.rpName, "");
    EXPECT_EQ(carol.credProtect, std::nullopt);
    for (const Fido::Credential& c : inventory.credentials) EXPECT_EQ(c.device, &device);
    expectAllClosed();
}

// The metadata costs one request, made only when asked for: the dialogue's
// listing, which does not ask, talks to the key as before.
TEST_F(Inventory, MetadataIsRequestedOnlyWhenAskedFor) {
    const Fido::Device& device = only({{"credentials", json::array({credential("example.com", "A1", "alice")})}});
    const Fido::CredentialInventory without = device.readInventory(pin, false);
    EXPECT_FALSE(without.metadata.has_value());
    EXPECT_EQ(device.getCredentials(pin).size(), 1u);
    EXPECT_EQ(requests("credentialManagement.getCredsMetadata"), 0u);
    expectAllClosed();
}

// The counts come from the key's authenticatorGetInfo (the room left) and the
// credentials listed (the count held), without the metadata request, where
// both say all; otherwise the metadata is asked for. Either way they are the
// key's.
TEST_F(Inventory, CountsCostTheMetadataRequestOnlyWhereTheKeyDoesNotSayThemOtherwise) {
    const json creds = json::array({
        credential("example.com", "A1", "alice"),
        credential(longRp, "B2", "bob"),
        credential("example.com", "C3", "carol"),
    });
    const struct {
        const char* what;
        json fields;
        std::uint64_t metadataRequests;
        std::uint64_t listed;
    } cases[] = {
        {"CTAP 2.1 key: the room left in getInfo", json::object(), 0, 3},
        {"CTAP 2.0 key: no room left in getInfo", {{"pinUvAuthToken", false}}, 1, 3},
        // Bob's relying party cannot be read: the listing does not see all
        // the key holds.
        {"a relying party that cannot be read", {{"shortensRpIds", true}}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json fields = c.fields;
        fields["credentials"] = creds;
        const Fido::Device& device = only(fields);
        const Fido::CredentialInventory inventory = device.readInventory(pin, true);
        EXPECT_EQ(inventory.credentials.size(), c.listed);
        ASSERT_TRUE(inventory.metadata.has_value());
        EXPECT_EQ(inventory.metadata->stored, 3u);
        EXPECT_EQ(inventory.metadata->remaining, 253u);
        EXPECT_EQ(requests("credentialManagement.getCredsMetadata"), c.metadataRequests);
        expectAllClosed();
    }
}

// A key with nothing on it: metadata of none and a full room, no credentials.
TEST_F(Inventory, EmptyKeyGivesMetadataAndNoCredentials) {
    const Fido::Device& device = only(json::object());
    const Fido::CredentialInventory inventory = device.readInventory(pin, true);
    ASSERT_TRUE(inventory.metadata.has_value());
    EXPECT_EQ(inventory.metadata->stored, 0u);
    EXPECT_EQ(inventory.metadata->remaining, 256u);
    EXPECT_TRUE(inventory.credentials.empty());
    EXPECT_TRUE(inventory.unreadable.empty());
    expectAllClosed();
}

// The first call that takes the PIN names its failure: the token's request
// where one is kept, else the metadata's where it comes first (the key's
// getInfo did not give the room left), else the relying parties'.
TEST_F(Inventory, WrongPinWithMetadataIsAWrongPin) {
    for (const auto& c : fidotest::kTokenKeyKinds) {
        SCOPED_TRACE(c.what);
        json fields = c.fields;
        fields["credentials"] = json::array({credential("example.com", "A1", "alice")});
        const Fido::Device& device = only(fields);
        const char* expected = fidotest::kTokenKept ? "fido_dev_get_puat: FIDO_ERR_PIN_INVALID"
                               : c.roomInGetInfo    ? "fido_credman_get_dev_rp: FIDO_ERR_PIN_INVALID"
                                                    : "fido_credman_get_dev_metadata: FIDO_ERR_PIN_INVALID";
        try {
            device.readInventory(wrongPin, true);
            ADD_FAILURE() << "no exception";
        } catch (const Fido::PinInvalidException& e) {
            EXPECT_STREQ(e.what(), expected);
        }
        EXPECT_EQ(sim::keyState(0).pinRetries, 7u);
        expectAllClosed();
    }
}

}  // namespace
