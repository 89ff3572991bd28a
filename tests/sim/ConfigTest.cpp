// The simulated key's authenticatorConfig (0x0D) through libfido2's config
// calls: what each key takes and refuses, and what it holds afterwards.
#include <fido.h>
#include <fido/config.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/Sim.h"
#include "tests/sim/SimDevice.h"

namespace {

using simtest::Dev;
using simtest::openSimKey;

// One key with PIN 12345678 (8 characters) unless the fields give another, and
// authenticatorConfig on with each option offered, unless the fields' "config"
// says otherwise.
std::string scenario(const std::string& fields) {
    const std::string pin = fields.find("\"pin\"") == std::string::npos ? R"("pin": "12345678", )" : "";
    const std::string config =
        fields.find("\"config\"") == std::string::npos
            ? R"("config": { "authnrCfg": true, "alwaysUv": false, "enterpriseAttestation": false, "maxRpIds": 2 }, )"
            : "";
    return R"({ "keys": [ { "serial": "0001E240", )" + pin + config + fields + (fields.empty() ? "" : ", ") +
           R"("firmwareVersion": 7 } ] })";
}

using Call = std::function<int(fido_dev_t*)>;

int run(const Call& call) {
    const Dev dev = openSimKey();
    if (!dev) return FIDO_ERR_INTERNAL;
    return call(dev.get());
}

const char* const kPin = "12345678";

int rpIds(fido_dev_t* dev, const std::vector<const char*>& ids, const char* pin) {
    return fido_dev_set_pin_minlen_rpid(dev, ids.data(), ids.size(), pin);
}
int twoSites(fido_dev_t* dev) { return rpIds(dev, {"a.example", "b.example"}, kPin); }
int threeSites(fido_dev_t* dev) { return rpIds(dev, {"a.example", "b.example", "c.example"}, kPin); }

TEST(SimulatedConfig, EachSubcommandWhereTheKeyOffersItAndItsRefusals) {
    struct Case {
        const char* name;
        std::string fields;
        Call call;
        int expected;
        std::function<void(const sim::KeyState&)> holds;
    } cases[] = {
        {"toggleAlwaysUv turns it on", R"("pinProtocols": [1])",
         [](fido_dev_t* d) { return fido_dev_toggle_always_uv(d, kPin); }, FIDO_OK,
         [](const sim::KeyState& k) { EXPECT_EQ(k.alwaysUv, true); }},
        {"enableEnterpriseAttestation", "", [](fido_dev_t* d) { return fido_dev_enable_entattest(d, kPin); }, FIDO_OK,
         [](const sim::KeyState& k) { EXPECT_EQ(k.enterpriseAttestation, true); }},
        {"a raise the PIN still meets", R"("minPinLength": 6)",
         [](fido_dev_t* d) { return fido_dev_set_pin_minlen(d, 8, kPin); }, FIDO_OK,
         [](const sim::KeyState& k) {
             EXPECT_EQ(k.minPinLength, 8u);
             EXPECT_FALSE(k.pinChangeForced);
         }},
        {"a raise above the PIN's length demands a new PIN", "",
         [](fido_dev_t* d) { return fido_dev_set_pin_minlen(d, 9, kPin); }, FIDO_OK,
         [](const sim::KeyState& k) {
             EXPECT_EQ(k.minPinLength, 9u);
             EXPECT_TRUE(k.pinChangeForced);
         }},
        {"forceChangePin", "", [](fido_dev_t* d) { return fido_dev_force_pin_change(d, kPin); }, FIDO_OK,
         [](const sim::KeyState& k) {
             EXPECT_TRUE(k.pinChangeForced);
             EXPECT_EQ(k.minPinLength, 4u);
         }},
        {"the RP IDs replace those it had", R"("config": { "authnrCfg": true, "minPinLengthRpIds": ["old.example"] })",
         twoSites, FIDO_OK,
         [](const sim::KeyState& k) {
             EXPECT_EQ(k.minPinLengthRpIds, (std::vector<std::string>{"a.example", "b.example"}));
         }},
        {"lowering the minimum", R"("minPinLength": 6)",
         [](fido_dev_t* d) { return fido_dev_set_pin_minlen(d, 5, kPin); }, FIDO_ERR_PIN_POLICY_VIOLATION,
         [](const sim::KeyState& k) { EXPECT_EQ(k.minPinLength, 6u); }},
        {"more RP IDs than maxRPIDsForSetMinPINLength", "", threeSites, FIDO_ERR_KEY_STORE_FULL,
         [](const sim::KeyState& k) { EXPECT_TRUE(k.minPinLengthRpIds.empty()); }},
        {"a wrong PIN", "", [](fido_dev_t* d) { return fido_dev_toggle_always_uv(d, "87654321"); },
         FIDO_ERR_PIN_INVALID, [](const sim::KeyState& k) { EXPECT_EQ(k.alwaysUv, false); }},
        {"no pinUvAuthParam on a key with a PIN", "",
         [](fido_dev_t* d) { return fido_dev_toggle_always_uv(d, nullptr); }, FIDO_ERR_PIN_REQUIRED,
         [](const sim::KeyState& k) { EXPECT_EQ(k.alwaysUv, false); }},
        {"a key without authnrCfg gives no token for it", R"("config": { "alwaysUv": false })",
         [](fido_dev_t* d) { return fido_dev_toggle_always_uv(d, kPin); }, FIDO_ERR_UNAUTHORIZED_PERM,
         [](const sim::KeyState& k) { EXPECT_EQ(k.alwaysUv, false); }},
        {"a key without authnrCfg does not know the command", R"("pin": null, "config": { "alwaysUv": false })",
         [](fido_dev_t* d) { return fido_dev_toggle_always_uv(d, nullptr); }, FIDO_ERR_INVALID_COMMAND,
         [](const sim::KeyState& k) { EXPECT_EQ(k.alwaysUv, false); }},
        {"a key without ep", R"("config": { "authnrCfg": true })",
         [](fido_dev_t* d) { return fido_dev_enable_entattest(d, kPin); }, 0x3E,  // CTAP2_ERR_INVALID_SUBCOMMAND
         [](const sim::KeyState& k) { EXPECT_FALSE(k.enterpriseAttestation); }},
        {"a key that keeps always-UV as it is",
         R"("config": { "authnrCfg": true, "alwaysUv": true, "alwaysUvLocked": true })",
         [](fido_dev_t* d) { return fido_dev_toggle_always_uv(d, kPin); }, FIDO_ERR_OPERATION_DENIED,
         [](const sim::KeyState& k) { EXPECT_EQ(k.alwaysUv, true); }},
        {"a key without setMinPINLength", R"("config": { "authnrCfg": true, "setMinPINLength": false })",
         [](fido_dev_t* d) { return fido_dev_force_pin_change(d, kPin); }, 0x3E,
         [](const sim::KeyState& k) { EXPECT_FALSE(k.pinChangeForced); }},
        {"a key whose policy gives no token for its settings, the PIN not looked at",
         R"("config": { "authnrCfg": true, "alwaysUv": false, "refusesAcfgTokens": true })",
         [](fido_dev_t* d) { return fido_dev_toggle_always_uv(d, kPin); }, FIDO_ERR_UNAUTHORIZED_PERM,
         [](const sim::KeyState& k) {
             EXPECT_EQ(k.alwaysUv, false);
             EXPECT_EQ(k.pinRetries, 8u);
         }},
        {"a refusal of the key's own for one subcommand",
         R"("config": { "authnrCfg": true, "enterpriseAttestation": false,
                        "refusals": { "enableEnterpriseAttestation": "0x30" } })",
         [](fido_dev_t* d) { return fido_dev_enable_entattest(d, kPin); }, FIDO_ERR_NOT_ALLOWED,
         [](const sim::KeyState& k) { EXPECT_EQ(k.enterpriseAttestation, false); }},
        {"success from a key that keeps its settings as they were", R"("faults": { "settingsNotKept": true })",
         [](fido_dev_t* d) { return fido_dev_set_pin_minlen(d, 9, kPin); }, FIDO_OK,
         [](const sim::KeyState& k) {
             EXPECT_EQ(k.minPinLength, 4u);
             EXPECT_FALSE(k.pinChangeForced);
         }},
        // CTAP lets a key nobody has protected take its settings without a token.
        {"a key without a PIN, no token", R"("pin": null)",
         [](fido_dev_t* d) { return fido_dev_toggle_always_uv(d, nullptr); }, FIDO_OK,
         [](const sim::KeyState& k) { EXPECT_EQ(k.alwaysUv, true); }},
        {"forceChangePin without a PIN", R"("pin": null)",
         [](fido_dev_t* d) { return fido_dev_force_pin_change(d, nullptr); }, FIDO_ERR_PIN_NOT_SET,
         [](const sim::KeyState& k) { EXPECT_FALSE(k.pinChangeForced); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::loadScenario(scenario(c.fields));
        EXPECT_EQ(run(c.call), c.expected);
        c.holds(sim::keyState(0));
        // The command reached the key, unless the token was refused first.
        const auto& commands = sim::counters(0).ctap2;
        const bool tokenRefused = c.expected == FIDO_ERR_PIN_INVALID || c.expected == FIDO_ERR_UNAUTHORIZED_PERM;
        EXPECT_EQ(commands.count("authenticatorConfig") ? commands.at("authenticatorConfig") : 0u,
                  tokenRefused ? 0u : 1u);
    }
}

TEST(SimulatedConfig, ResetPutsBackTheScenariosSettings) {
    sim::loadScenario(scenario(R"("minPinLength": 6)"));
    ASSERT_EQ(run([](fido_dev_t* d) { return fido_dev_set_pin_minlen(d, 8, kPin); }), FIDO_OK);
    ASSERT_EQ(run([](fido_dev_t* d) { return fido_dev_toggle_always_uv(d, kPin); }), FIDO_OK);
    ASSERT_EQ(run([](fido_dev_t* d) { return fido_dev_reset(d); }), FIDO_OK);
    const sim::KeyState key = sim::keyState(0);
    EXPECT_EQ(key.minPinLength, 6u);
    EXPECT_EQ(key.alwaysUv, false);
    EXPECT_FALSE(key.pinChangeForced);
}

TEST(SimulatedConfig, GetInfoTellsTheOptionsAndTheMostRpIds) {
    sim::loadScenario(scenario(R"("config": { "authnrCfg": true, "alwaysUv": true, "enterpriseAttestation": false,
                                              "maxRpIds": 3 })"));
    const Dev dev = openSimKey();
    ASSERT_TRUE(dev);
    fido_cbor_info_t* info = fido_cbor_info_new();
    ASSERT_EQ(fido_dev_get_cbor_info(dev.get(), info), FIDO_OK);
    std::map<std::string, bool> options;
    for (size_t i = 0; i < fido_cbor_info_options_len(info); ++i)
        options[fido_cbor_info_options_name_ptr(info)[i]] = fido_cbor_info_options_value_ptr(info)[i];
    EXPECT_EQ(options.at("authnrCfg"), true);
    EXPECT_EQ(options.at("setMinPINLength"), true);
    EXPECT_EQ(options.at("alwaysUv"), true);
    EXPECT_EQ(options.at("ep"), false);
    EXPECT_EQ(fido_cbor_info_maxrpid_minpinlen(info), 3u);
    fido_cbor_info_free(&info);

    // A key without authenticatorConfig lists none of them.
    sim::loadScenario(scenario(R"("config": { "authnrCfg": false })"));
    const Dev plain = openSimKey();
    ASSERT_TRUE(plain);
    info = fido_cbor_info_new();
    ASSERT_EQ(fido_dev_get_cbor_info(plain.get(), info), FIDO_OK);
    for (size_t i = 0; i < fido_cbor_info_options_len(info); ++i) {
        const std::string name = fido_cbor_info_options_name_ptr(info)[i];
        EXPECT_NE(name, "authnrCfg");
        EXPECT_NE(name, "setMinPINLength");
        EXPECT_NE(name, "alwaysUv");
        EXPECT_NE(name, "ep");
    }
    EXPECT_EQ(fido_cbor_info_maxrpid_minpinlen(info), 0u);
    fido_cbor_info_free(&info);
}

}  // namespace
