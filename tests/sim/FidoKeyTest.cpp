// The simulated key as libfido2 sees it: enumeration, getInfo, PIN handling
// and credential management through libfido2's own API.
#include <fido.h>
#include <fido/credman.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <map>
#include <string>
#include <vector>

#include "sim/Sim.h"
#include "tests/sim/SimDevice.h"

namespace {

using simtest::Dev;

const char* const kAlice = R"({ "rpId": "example.com", "userId": "0102", "userName": "alice",
                                "displayName": "Alice", "credentialId": "00112233445566778899AABBCCDDEEFF" })";
const char* const kCarol = R"({ "rpId": "github.com", "userName": "carol", "credentialId": "C0C0" })";
const char* const kBob = R"({ "rpId": "example.com", "credentialId": "B0B0B0" })";

// One key; its PIN is 1234 unless the fields say otherwise.
std::string scenario(const std::string& keyFields, const std::string& credentials = "") {
    const bool pinGiven = keyFields.find("\"pin\"") != std::string::npos;
    return R"({ "keys": [ { "serial": "0001E240", )" + std::string(pinGiven ? "" : R"("pin": "1234", )") + keyFields +
           (keyFields.empty() ? "" : ", ") + R"("credentials": [)" + credentials + "] } ] }";
}

class FidoKey : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fido_init(0); }

    // Opens a key as the program does: manifest entry, new_with_info, open_with_info.
    static Dev open(std::size_t index = 0, int* result = nullptr) { return simtest::openSimKey(index, result); }

    struct Rk {
        std::string rpId, userName, displayName;
        std::vector<unsigned char> credentialId, userId;
        bool hasName = false, hasDisplayName = false;
    };

    // All resident credentials, grouped by RP in the key's order; the result code otherwise.
    static int list(const char* pin, std::vector<Rk>& out) {
        Dev dev = open();
        if (!dev) return FIDO_ERR_INTERNAL;
        fido_credman_rp_t* rp = fido_credman_rp_new();
        int r = fido_credman_get_dev_rp(dev.get(), rp, pin);
        for (size_t i = 0; r == FIDO_OK && i < fido_credman_rp_count(rp); ++i) {
            fido_credman_rk_t* rk = fido_credman_rk_new();
            r = fido_credman_get_dev_rk(dev.get(), fido_credman_rp_id(rp, i), rk, pin);
            for (size_t j = 0; r == FIDO_OK && j < fido_credman_rk_count(rk); ++j) {
                const fido_cred_t* c = fido_credman_rk(rk, j);
                Rk entry;
                entry.rpId = fido_credman_rp_id(rp, i);
                entry.hasName = fido_cred_user_name(c) != nullptr;
                entry.hasDisplayName = fido_cred_display_name(c) != nullptr;
                if (entry.hasName) entry.userName = fido_cred_user_name(c);
                if (entry.hasDisplayName) entry.displayName = fido_cred_display_name(c);
                entry.credentialId.assign(fido_cred_id_ptr(c), fido_cred_id_ptr(c) + fido_cred_id_len(c));
                if (fido_cred_user_id_ptr(c))
                    entry.userId.assign(fido_cred_user_id_ptr(c), fido_cred_user_id_ptr(c) + fido_cred_user_id_len(c));
                out.push_back(entry);
            }
            fido_credman_rk_free(&rk);
        }
        fido_credman_rp_free(&rp);
        return r;
    }

    static int retries() {
        Dev dev = open();
        int n = -1;
        EXPECT_EQ(fido_dev_get_retry_count(dev.get(), &n), FIDO_OK);
        return n;
    }

    static int remove(const std::vector<unsigned char>& id, const char* pin) {
        Dev dev = open();
        return fido_credman_del_dev_rk(dev.get(), id.data(), id.size(), pin);
    }

    static int listResult(const char* pin) {
        std::vector<Rk> ignored;
        return list(pin, ignored);
    }
};

TEST_F(FidoKey, EnumerationListsPluggedKeysWithTheirIdsAndStrings) {
    sim::loadScenario(R"({ "keys": [
        { "vendorId": "0x1209", "productId": "0x0001", "manufacturer": "Kelvoro", "product": "KelvoroMFA Key" },
        { "vendorId": "0x1050", "productId": "0x0407", "manufacturer": "Other", "product": "Other Key" },
        { "vendorId": "0x1209", "productId": "0x0002", "fido2": false } ] })");
    sim::unplug(2);

    fido_dev_info_t* list = fido_dev_info_new(15);
    size_t found = 0;
    ASSERT_EQ(fido_dev_info_manifest(list, 15, &found), FIDO_OK);
    ASSERT_EQ(found, 2u);
    const fido_dev_info_t* first = fido_dev_info_ptr(list, 0);
    const fido_dev_info_t* second = fido_dev_info_ptr(list, 1);
    EXPECT_STREQ(fido_dev_info_path(first), "sim:0");
    EXPECT_EQ(static_cast<uint16_t>(fido_dev_info_vendor(first)), 0x1209);
    EXPECT_EQ(static_cast<uint16_t>(fido_dev_info_product(first)), 0x0001);
    EXPECT_STREQ(fido_dev_info_manufacturer_string(first), "Kelvoro");
    EXPECT_STREQ(fido_dev_info_product_string(first), "KelvoroMFA Key");
    EXPECT_STREQ(fido_dev_info_path(second), "sim:1");
    EXPECT_EQ(static_cast<uint16_t>(fido_dev_info_vendor(second)), 0x1050);
    fido_dev_info_free(&list, found);

    sim::plug(2);
    int result = -1;
    Dev u2f = open(2, &result);
    ASSERT_EQ(result, FIDO_OK);
    EXPECT_FALSE(fido_dev_is_fido2(u2f.get()));  // a U2F-only key is not FIDO2
    Dev fido2 = open(0);
    EXPECT_TRUE(fido_dev_is_fido2(fido2.get()));
}

TEST_F(FidoKey, GetInfoCarriesOptionsProtocolsAndFirmwareVersion) {
    sim::loadScenario(R"({ "keys": [ { "firmwareVersion": 7, "pin": "1234", "pinProtocols": [2, 1] },
                                     { "pin": null, "pinProtocols": [1] } ] })");
    for (std::size_t key = 0; key < 2; ++key) {
        SCOPED_TRACE(key);
        Dev dev = open(key);
        ASSERT_TRUE(dev);
        fido_cbor_info_t* info = fido_cbor_info_new();
        ASSERT_EQ(fido_dev_get_cbor_info(dev.get(), info), FIDO_OK);
        std::vector<std::string> versions(fido_cbor_info_versions_ptr(info),
                                          fido_cbor_info_versions_ptr(info) + fido_cbor_info_versions_len(info));
        EXPECT_EQ(versions, (std::vector<std::string>{"FIDO_2_0", "FIDO_2_1"}));
        EXPECT_EQ(fido_cbor_info_aaguid_len(info), 16u);
        EXPECT_EQ(fido_cbor_info_maxmsgsiz(info), 1200u);
        std::vector<int> protocols(fido_cbor_info_protocols_ptr(info),
                                   fido_cbor_info_protocols_ptr(info) + fido_cbor_info_protocols_len(info));
        EXPECT_EQ(protocols, key == 0 ? (std::vector<int>{2, 1}) : (std::vector<int>{1}));
        EXPECT_EQ(fido_cbor_info_fwversion(info), key == 0 ? 7u : 0u);  // none given: none sent
        std::map<std::string, bool> options;
        for (size_t i = 0; i < fido_cbor_info_options_len(info); ++i)
            options[fido_cbor_info_options_name_ptr(info)[i]] = fido_cbor_info_options_value_ptr(info)[i];
        EXPECT_EQ(
            options,
            (std::map<std::string, bool>{
                {"rk", true}, {"up", true}, {"clientPin", key == 0}, {"credMgmt", true}, {"pinUvAuthToken", true}}));
        fido_cbor_info_free(&info);
        EXPECT_EQ(fido_dev_has_pin(dev.get()), key == 0);
        EXPECT_TRUE(fido_dev_supports_credman(dev.get()));
    }
}

TEST_F(FidoKey, ListsRelyingPartiesAndCredentialsInScenarioOrder) {
    sim::loadScenario(scenario(R"("pinRetries": 5)", std::string(kAlice) + "," + kCarol + "," + kBob));
    EXPECT_EQ(retries(), 5);

    std::vector<Rk> rks;
    ASSERT_EQ(list("1234", rks), FIDO_OK);
    ASSERT_EQ(rks.size(), 3u);
    EXPECT_EQ(rks[0].rpId, "example.com");
    EXPECT_EQ(rks[0].credentialId, (std::vector<unsigned char>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                                               0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
    EXPECT_EQ(rks[0].userId, (std::vector<unsigned char>{0x01, 0x02}));
    EXPECT_EQ(rks[0].userName, "alice");
    EXPECT_EQ(rks[0].displayName, "Alice");
    EXPECT_EQ(rks[1].rpId, "example.com");  // the RP's credentials together, in list order
    EXPECT_EQ(rks[1].credentialId, (std::vector<unsigned char>{0xB0, 0xB0, 0xB0}));
    EXPECT_FALSE(rks[1].hasName);  // absent names: the key returns none
    EXPECT_FALSE(rks[1].hasDisplayName);
    EXPECT_TRUE(rks[1].userId.empty());
    EXPECT_EQ(rks[2].rpId, "github.com");
    EXPECT_EQ(rks[2].userName, "carol");
    EXPECT_FALSE(rks[2].hasDisplayName);

    // A right PIN resets the retry counter.
    EXPECT_EQ(retries(), 8);
    EXPECT_EQ(sim::counters(0).openNow.at(sim::Opener::Fido), 0u);
}

TEST_F(FidoKey, DeletionRemovesExactlyOneCredential) {
    sim::loadScenario(scenario("", std::string(kAlice) + "," + kCarol + "," + kBob));
    EXPECT_EQ(remove({0xB0, 0xB0, 0xB0}, "1234"), FIDO_OK);

    const auto held = sim::keyState(0).credentials;
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].userName, "alice");
    EXPECT_EQ(held[1].userName, "carol");
    std::vector<Rk> rks;
    ASSERT_EQ(list("1234", rks), FIDO_OK);
    EXPECT_EQ(rks.size(), 2u);

    EXPECT_EQ(remove({0xB0, 0xB0, 0xB0}, "1234"), FIDO_ERR_NO_CREDENTIALS);  // already gone
    EXPECT_EQ(remove({0xC0, 0xC0}, "9999"), FIDO_ERR_PIN_INVALID);           // wrong PIN deletes nothing
    EXPECT_EQ(sim::keyState(0).credentials.size(), 2u);
}

TEST_F(FidoKey, KeyWithoutCredentialsAnswersNoCredentials) {
    sim::loadScenario(scenario(""));
    EXPECT_EQ(listResult("1234"), FIDO_ERR_NO_CREDENTIALS);
}

TEST_F(FidoKey, ThirdWrongPinInARowBlocksAuthenticationUntilReplugged) {
    sim::loadScenario(scenario("", kAlice));
    EXPECT_EQ(listResult("0000"), FIDO_ERR_PIN_INVALID);
    EXPECT_EQ(retries(), 7);
    EXPECT_EQ(listResult("0000"), FIDO_ERR_PIN_INVALID);
    EXPECT_EQ(listResult("0000"), FIDO_ERR_PIN_AUTH_BLOCKED);
    EXPECT_EQ(retries(), 5);
    EXPECT_EQ(listResult("1234"), FIDO_ERR_PIN_AUTH_BLOCKED);  // even the right PIN, and it costs no retry
    EXPECT_EQ(retries(), 5);

    sim::unplug(0);
    EXPECT_FALSE(open());
    sim::plug(0);
    EXPECT_EQ(sim::keyState(0).consecutiveWrongPins, 0u);
    EXPECT_EQ(listResult("0000"), FIDO_ERR_PIN_INVALID);
    EXPECT_EQ(listResult("1234"), FIDO_OK);
    EXPECT_EQ(retries(), 8);
}

TEST_F(FidoKey, PinOutcomesGiveTheirLibfido2Errors) {
    struct Case {
        const char* name;
        std::string key;
        const char* pin;
        int expected;
    } cases[] = {
        {"wrong PIN", R"("pinRetries": 8)", "4321", FIDO_ERR_PIN_INVALID},
        {"last retry wrong", R"("pinRetries": 1)", "4321", FIDO_ERR_PIN_BLOCKED},
        {"blocked PIN", R"("pinRetries": 0)", "1234", FIDO_ERR_PIN_BLOCKED},
        {"no PIN", R"("pin": null)", "1234", FIDO_ERR_PIN_NOT_SET},
        {"user-action time-out", R"("faults": { "userActionTimeout": true })", "1234", FIDO_ERR_USER_ACTION_TIMEOUT},
        {"keep-alives before each answer", R"("faults": { "keepAlives": 2 })", "1234", FIDO_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::loadScenario(scenario(c.key, kAlice));
        EXPECT_EQ(listResult(c.pin), c.expected);
        std::vector<unsigned char> id{0x00, 0x11};
        if (c.expected != FIDO_OK) {
            EXPECT_EQ(remove(id, c.pin), c.expected);
        }
    }
}

class PinProtocols : public FidoKey, public ::testing::WithParamInterface<int> {};

TEST_P(PinProtocols, ListAndDeleteWork) {
    const std::string protocol = std::to_string(GetParam());
    sim::loadScenario(scenario(R"("pinProtocols": [)" + protocol + "]", std::string(kAlice) + "," + kCarol));
    std::vector<Rk> rks;
    ASSERT_EQ(list("1234", rks), FIDO_OK);
    ASSERT_EQ(rks.size(), 2u);
    EXPECT_EQ(remove(rks[1].credentialId, "1234"), FIDO_OK);
    EXPECT_EQ(remove(rks[0].credentialId, "0000"), FIDO_ERR_PIN_INVALID);
    EXPECT_EQ(sim::keyState(0).credentials.size(), 1u);

    const sim::Counters& c = sim::counters(0);
    EXPECT_EQ(c.pinTokens, 4u);  // one for the RPs, one per RP, one per deletion
    EXPECT_EQ(c.subcommands.at("clientPIN.getPinUvAuthTokenUsingPinWithPermissions"), 5u);
}

INSTANTIATE_TEST_SUITE_P(FidoKey, PinProtocols, ::testing::Values(1, 2));

TEST_F(FidoKey, UnplugAfterOpensRemovesTheKeyFromLaterOpensAndEnumeration) {
    sim::loadScenario(scenario(R"("faults": { "unplugAfterOpens": 2 })"));
    EXPECT_TRUE(open());
    Dev second = open();
    ASSERT_TRUE(second);
    int left = -1;
    EXPECT_EQ(fido_dev_get_retry_count(second.get(), &left), FIDO_OK);  // open handles keep working
    EXPECT_EQ(left, 8);
    EXPECT_FALSE(open());
    EXPECT_FALSE(sim::keyState(0).plugged);
    EXPECT_EQ(sim::counters(0).opens.at(sim::Opener::Fido), 2u);
}

}  // namespace

namespace {

std::vector<unsigned char> sha256Of(const std::string& text) {
    std::vector<unsigned char> digest(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return digest;
}

// A key that shortens RP IDs over 32 bytes returns "…" and the ID's tail, 32
// bytes in all, with the full ID's hash (or, with the fault, the shortened
// ID's); its credentials are found by the full ID's hash alone. The RP name
// and the credProtect level come back as stored.
TEST_F(FidoKey, ShortenedRpIdIsReturnedWithTheFullIdsHash) {
    const std::string full = "very-long-relying-party-identifier.example.net";
    const std::string shortened = "\xE2\x80\xA6-party-identifier.example.net";
    const std::string credential =
        R"({ "rpId": ")" + full + R"(", "rpName": "Long Party", "credentialId": "B2B2", "credProtect": 2 })";
    const struct {
        const char* what;
        const char* fields;
        std::string hashOf;
    } cases[] = {
        {"true hash", R"("shortensRpIds": true)", full},
        {"hash of the shortened ID", R"("shortensRpIds": true, "faults": { "hashesShortenedRpIds": true })", shortened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::loadScenario(scenario(c.fields, credential));
        Dev dev = open();
        ASSERT_TRUE(dev);
        fido_credman_rp_t* rp = fido_credman_rp_new();
        ASSERT_EQ(fido_credman_get_dev_rp(dev.get(), rp, "1234"), FIDO_OK);
        ASSERT_EQ(fido_credman_rp_count(rp), 1u);
        EXPECT_EQ(std::string(fido_credman_rp_id(rp, 0)), shortened);
        EXPECT_EQ(shortened.size(), 32u);
        EXPECT_EQ(std::string(fido_credman_rp_name(rp, 0)), "Long Party");
        const unsigned char* hash = fido_credman_rp_id_hash_ptr(rp, 0);
        EXPECT_EQ(std::vector<unsigned char>(hash, hash + fido_credman_rp_id_hash_len(rp, 0)), sha256Of(c.hashOf));
        fido_credman_rp_free(&rp);

        fido_credman_rk_t* rk = fido_credman_rk_new();
        EXPECT_EQ(fido_credman_get_dev_rk(dev.get(), shortened.c_str(), rk, "1234"), FIDO_ERR_NO_CREDENTIALS);
        ASSERT_EQ(fido_credman_get_dev_rk(dev.get(), full.c_str(), rk, "1234"), FIDO_OK);
        ASSERT_EQ(fido_credman_rk_count(rk), 1u);
        EXPECT_EQ(fido_cred_prot(fido_credman_rk(rk, 0)), FIDO_CRED_PROT_UV_OPTIONAL_WITH_ID);
        fido_credman_rk_free(&rk);
    }
}

// An ID of 32 bytes or less is kept whole, and a key that does not shorten
// keeps every ID whole.
TEST_F(FidoKey, ShortIdsAndKeysThatDoNotShortenKeepIdsWhole) {
    const std::string rp32 = "thirty-two-bytes-id.example.test";
    const std::string longId = "very-long-relying-party-identifier.example.net";
    const struct {
        const char* fields;
        std::string rpId;
    } cases[] = {{R"("shortensRpIds": true)", rp32}, {R"("shortensRpIds": false)", longId}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rpId);
        sim::loadScenario(scenario(c.fields, R"({ "rpId": ")" + c.rpId + R"(", "credentialId": "B2B2" })"));
        std::vector<Rk> rks;
        ASSERT_EQ(list("1234", rks), FIDO_OK);
        ASSERT_EQ(rks.size(), 1u);
        EXPECT_EQ(rks[0].rpId, c.rpId);
    }
}

// getCredsMetadata: the credentials held and the room left of 256.
TEST_F(FidoKey, MetadataCountsHeldAndRemainingCredentials) {
    sim::loadScenario(scenario("", std::string(kAlice) + "," + kCarol + "," + kBob));
    Dev dev = open();
    ASSERT_TRUE(dev);
    fido_credman_metadata_t* metadata = fido_credman_metadata_new();
    ASSERT_EQ(fido_credman_get_dev_metadata(dev.get(), metadata, "1234"), FIDO_OK);
    EXPECT_EQ(fido_credman_rk_existing(metadata), 3u);
    EXPECT_EQ(fido_credman_rk_remaining(metadata), 253u);
    fido_credman_metadata_free(&metadata);
}

}  // namespace
