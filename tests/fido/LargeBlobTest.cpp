// A key's large-blob array: each credential's blob listed, a deleted
// credential's blob removed with it, the entries no credential opens found and
// written away, on keys that keep large blobs, keys that do not, a damaged
// array and a key that refuses the writes.
#include <optional>
#include <string>
#include <vector>

#include "fido/Credential.h"
#include "fido/Exception.h"
#include "fido/LargeBlobs.h"
#include "sim/LargeBlob.h"
#include "sim/PinProtocol.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::count;
using fidotest::key;
using fidotest::OneSimKey;
using nlohmann::json;

const std::string aliceKey(64, 'A');
const std::string bobKey(64, 'B');
const std::string carolKey(64, 'C');

sim::Bytes keyBytes(const std::string& hex) {
    sim::Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// alice and bob made with the largeBlobKey extension, carol without; the
// entries given are sealed under the keys named.
json blobKey(const std::vector<std::pair<std::string, std::string>>& entries, const json& more = json::object()) {
    json credentials = json::array({
        {{"rpId", "example.com"}, {"userName", "alice"}, {"credentialId", "A1A1"}, {"largeBlobKey", aliceKey}},
        {{"rpId", "example.com"}, {"userName", "bob"}, {"credentialId", "B2B2"}, {"largeBlobKey", bobKey}},
        {{"rpId", "github.com"}, {"userName", "carol"}, {"credentialId", "C3C3"}},
    });
    json list = json::array();
    for (const auto& [k, contents] : entries) list.push_back({{"key", k}, {"contents", contents}});
    json fields = {{"credentials", credentials}, {"largeBlobs", true}, {"largeBlobEntries", list}};
    fields.update(more);
    return fields;
}

// What the key's array holds now: each entry's contents as the keys given
// open it, "?" for an entry none of them opens; none when the checksum fails.
std::optional<std::vector<std::string>> arrayHeld(const std::vector<std::string>& keys) {
    const auto entries = sim::largeBlobEntries(sim::keyState(0).largeBlobArray);
    if (!entries) return std::nullopt;
    std::vector<std::string> out;
    for (const sim::Bytes& entry : *entries) {
        std::string shown = "?";
        for (const std::string& k : keys)
            if (const auto opened = sim::openedLargeBlob(entry, keyBytes(k))) shown = *opened;
        out.push_back(shown);
    }
    return out;
}

const std::string orphanOne(64, 'D');
const std::string orphanTwo(64, 'E');
const std::string orphanThree(64, 'F');

class LargeBlobs : public OneSimKey {
protected:
    bool sent = false;
};

TEST_F(LargeBlobs, EachCredentialsBlobIsListedWithoutAPin) {
    const Fido::Device& device = only(blobKey({{bobKey, "bob's certificate"}, {orphanOne, "left behind"}}));
    EXPECT_TRUE(device.largeBlobs);
    EXPECT_EQ(device.maxLargeBlobArray, 1024u);
    const std::vector<Fido::Credential> credentials = device.getCredentials(pin);
    ASSERT_EQ(credentials.size(), 3u);
    EXPECT_EQ(credentials[0].largeBlobKey.size(), 32u);
    EXPECT_TRUE(credentials[2].largeBlobKey.empty());
    const std::uint64_t tokens = sim::counters(0).pinTokens;

    const Fido::LargeBlobArray blobs = Fido::readLargeBlobs(device, credentials);

    EXPECT_EQ(blobs.bytes, sim::keyState(0).largeBlobArray.size());
    EXPECT_EQ(blobs.blobBytes, (std::vector<std::optional<std::uint64_t>>{
                                   std::nullopt, std::string("bob's certificate").size(), std::nullopt}));
    EXPECT_EQ(sim::counters(0).pinTokens, tokens);
    expectAllClosed();
}

TEST_F(LargeBlobs, ADeletedCredentialsBlobGoesWithItAndTheOthersStay) {
    const Fido::Device& device =
        only(blobKey({{orphanOne, "someone else's"}, {aliceKey, "alice's certificate"}, {bobKey, "bob's"}}));
    const std::vector<Fido::Credential> credentials = device.getCredentials(pin);
    const std::uint64_t opens = fidotest::fidoOpens(0);

    const Fido::DeletionOutcome outcome = credentials[0].remove(pin);  // alice

    EXPECT_EQ(outcome.blob, Fido::DeletionOutcome::Blob::Removed);
    EXPECT_EQ(fidotest::fidoOpens(0) - opens, 1u);  // one opening for both
    EXPECT_EQ(sim::keyState(0).credentials.size(), 2u);
    EXPECT_EQ(arrayHeld({aliceKey, bobKey, orphanOne}), (std::vector<std::string>{"someone else's", "bob's"}));
    EXPECT_EQ(sim::counters(0).largeBlobWrites, 1u);
    expectAllClosed();
}

TEST_F(LargeBlobs, ACredentialWithoutABlobOrKeyWritesNothing) {
    struct Case {
        const char* what;
        json fields;
        std::size_t deleted;
    };
    const Case cases[] = {
        {"a largeBlobKey that opens no entry", blobKey({{bobKey, "bob's"}}), 0},
        {"no largeBlobKey", blobKey({{bobKey, "bob's"}}), 2},
        {"a key that keeps no large blobs", blobKey({{bobKey, "bob's"}}, {{"largeBlobs", false}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Fido::Device& device = only(c.fields);
        const std::vector<Fido::Credential> credentials = device.getCredentials(pin);
        const sim::Bytes before = sim::keyState(0).largeBlobArray;

        EXPECT_EQ(credentials[c.deleted].remove(pin).blob, Fido::DeletionOutcome::Blob::None);

        EXPECT_EQ(sim::keyState(0).credentials.size(), 2u);
        EXPECT_EQ(sim::keyState(0).largeBlobArray, before);
        EXPECT_EQ(count(sim::counters(0).subcommands, "largeBlobs.set"), 0u);
        expectAllClosed();
    }
}

TEST_F(LargeBlobs, ABlobTheKeyWillNotRemoveStaysAndTheCredentialIsDeleted) {
    const Fido::Device& device =
        only(blobKey({{aliceKey, "alice's"}}, {{"faults", {{"refusesLargeBlobWrites", true}}}}));
    const std::vector<Fido::Credential> credentials = device.getCredentials(pin);

    const Fido::DeletionOutcome outcome = credentials[0].remove(pin);

    EXPECT_EQ(outcome.blob, Fido::DeletionOutcome::Blob::Stayed);
    EXPECT_EQ(outcome.failure, "fido_dev_largeblob_remove: FIDO_ERR_UNAUTHORIZED_PERM");
    EXPECT_EQ(sim::keyState(0).credentials.size(), 2u);
    EXPECT_EQ(arrayHeld({aliceKey}), (std::vector<std::string>{"alice's"}));
    expectAllClosed();
}

TEST_F(LargeBlobs, ThreeOrphansAreFoundAndWrittenAwayInOneWrite) {
    const Fido::Device& device = only(blobKey({{orphanOne, "one"},
                                               {aliceKey, "alice's"},
                                               {orphanTwo, "two, longer than the first"},
                                               {bobKey, "bob's"},
                                               {orphanThree, "three"}}));
    const std::vector<Fido::Credential> credentials = device.getCredentials(pin);

    const Fido::LargeBlobCheck check = Fido::findOrphans(device, credentials);

    EXPECT_EQ(check.entries, 5u);
    ASSERT_EQ(check.orphans.size(), 3u);
    EXPECT_EQ(check.orphans[0].index, 0u);
    EXPECT_EQ(check.orphans[1].index, 2u);
    EXPECT_EQ(check.orphans[2].index, 4u);
    const auto entries = sim::largeBlobEntries(sim::keyState(0).largeBlobArray);
    ASSERT_TRUE(entries);
    EXPECT_EQ(check.orphans[1].bytes, (*entries)[2].size());
    EXPECT_EQ(check.arrayBytes, sim::keyState(0).largeBlobArray.size());

    EXPECT_TRUE(Fido::writeWithoutOrphans(device, check, pin, sent));

    EXPECT_EQ(arrayHeld({aliceKey, bobKey}), (std::vector<std::string>{"alice's", "bob's"}));
    EXPECT_EQ(sim::counters(0).largeBlobWrites, 1u);
    EXPECT_TRUE(Fido::findOrphans(device, credentials).orphans.empty());
    expectAllClosed();
}

TEST_F(LargeBlobs, AnArrayThatChangedSinceItWasCheckedIsNotWritten) {
    const Fido::Device& device = only(blobKey({{orphanOne, "one"}, {aliceKey, "alice's"}}));
    const std::vector<Fido::Credential> credentials = device.getCredentials(pin);
    const Fido::LargeBlobCheck check = Fido::findOrphans(device, credentials);
    credentials[0].remove(pin);  // alice's entry goes: the array is another
    const std::uint64_t writes = sim::counters(0).largeBlobWrites;

    EXPECT_FALSE(Fido::writeWithoutOrphans(device, check, pin, sent));
    EXPECT_FALSE(sent);

    EXPECT_EQ(sim::counters(0).largeBlobWrites, writes);
    EXPECT_EQ(arrayHeld({}), (std::vector<std::string>{"?"}));
    expectAllClosed();
}

TEST_F(LargeBlobs, ADamagedArrayReadsAsEmptyAndIsNeverWrittenOver) {
    const Fido::Device& device =
        only(blobKey({{orphanOne, "one"}, {aliceKey, "alice's"}}, {{"damagedLargeBlobArray", true}}));
    const sim::Bytes damaged = sim::keyState(0).largeBlobArray;
    ASSERT_FALSE(arrayHeld({}));
    const std::vector<Fido::Credential> credentials = device.getCredentials(pin);

    const Fido::LargeBlobCheck check = Fido::findOrphans(device, credentials);
    EXPECT_EQ(check.entries, 0u);
    EXPECT_TRUE(check.orphans.empty());
    EXPECT_EQ(Fido::readLargeBlobs(device, credentials).blobBytes[0], std::nullopt);
    EXPECT_EQ(credentials[0].remove(pin).blob, Fido::DeletionOutcome::Blob::None);

    EXPECT_EQ(sim::keyState(0).largeBlobArray, damaged);
    EXPECT_EQ(count(sim::counters(0).subcommands, "largeBlobs.set"), 0u);
    expectAllClosed();
}

TEST_F(LargeBlobs, AnArrayLongerThanAFragmentIsReadAndWrittenInFragments) {
    // Random text compresses little: alice's entry alone is longer than a
    // fragment (maxMsgSize 1200 - 64 = 1136 bytes).
    std::string noise;
    for (std::uint8_t b : sim::randomBytes(2000)) noise += static_cast<char>('!' + b % 90);
    const Fido::Device& device =
        only(blobKey({{orphanOne, "one"}, {aliceKey, noise}}, {{"maxSerializedLargeBlobArray", 4096}}));
    const std::size_t size = sim::keyState(0).largeBlobArray.size();
    ASSERT_GT(size, 1136u + 100u);
    ASSERT_LT(size, 2 * 1136u);
    const std::vector<Fido::Credential> credentials = device.getCredentials(pin);
    const std::uint64_t gets = count(sim::counters(0).subcommands, "largeBlobs.get");

    const Fido::LargeBlobCheck check = Fido::findOrphans(device, credentials);
    EXPECT_EQ(count(sim::counters(0).subcommands, "largeBlobs.get") - gets, 2u);
    ASSERT_EQ(check.orphans.size(), 1u);
    EXPECT_EQ(Fido::readLargeBlobs(device, credentials).blobBytes[0], noise.size());

    EXPECT_TRUE(Fido::writeWithoutOrphans(device, check, pin, sent));

    // Two fragments of the array, then its checksum.
    EXPECT_EQ(count(sim::counters(0).subcommands, "largeBlobs.set"), 3u);
    EXPECT_EQ(arrayHeld({aliceKey}), (std::vector<std::string>{noise}));
    expectAllClosed();
}

}  // namespace
