#pragma once
// Tests of the device layer talk to simulated keys through the real libfido2
// and the hidapi functions. This fixture plugs in the keys of a scenario and
// reads back what each key holds and saw.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fido/FidoProvider.h"
#include "secret/SecureString.h"
#include "sim/Sim.h"

namespace fidotest {

// Whether this libfido2 keeps one PIN token for the whole listing, and the
// listing's call that takes the PIN and so names a PIN's failure: the token's
// request where it keeps one.
#ifdef KELVORO_HAVE_FIDO_PUAT
constexpr bool kTokenKept = true;
#define LISTING_PIN_CALL "fido_dev_get_puat"
#else
constexpr bool kTokenKept = false;
#define LISTING_PIN_CALL "fido_credman_get_dev_rp"
#endif

// `count` credentials whose relying parties take turns, so that each of
// `relyingParties` holds count / relyingParties of them.
inline nlohmann::json turnTakingCredentials(int count, int relyingParties) {
    nlohmann::json list = nlohmann::json::array();
    for (int c = 0; c < count; ++c) {
        char id[9];
        std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(0xC0DE0000u + c));
        list.push_back({{"rpId", "rp" + std::to_string(c % relyingParties + 1) + ".example.com"},
                        {"userName", "user" + std::to_string(c + 1)},
                        {"credentialId", id}});
    }
    return list;
}

// The two kinds of key whose PIN tokens differ, with the request each takes
// a token by: a CTAP 2.1 key, and a CTAP 2.0 key (no pinUvAuthToken: libfido2
// takes the kept token with getPinToken, and the calls go as the preview
// command). Only the CTAP 2.1 key's authenticatorGetInfo gives the room left
// (remainingDiscoverableCredentials), which spares the metadata request.
struct TokenKeyKind {
    const char* what;
    nlohmann::json fields;
    const char* tokenRequest;
    bool roomInGetInfo;
};
inline const TokenKeyKind kTokenKeyKinds[] = {
    {"CTAP 2.1 key", nlohmann::json::object(), "clientPIN.getPinUvAuthTokenUsingPinWithPermissions", true},
    {"CTAP 2.0 key", {{"pinUvAuthToken", false}}, "clientPIN.getPinToken", false},
};

// A supported key: vendor 0x1209, firmware 7, PIN 1234, serial 123456, no
// credentials; `fields` adds to or overrides these.
inline nlohmann::json key(const nlohmann::json& fields = nlohmann::json::object()) {
    nlohmann::json k = {{"vendorId", "0x1209"},
                        {"product", "KelvoroMFA Key"},
                        {"manufacturer", "Kelvoro"},
                        {"serial", "0001E240"},
                        {"firmwareVersion", 7},
                        {"pin", "1234"},
                        {"credentials", nlohmann::json::array()}};
    k.update(fields);
    return k;
}

inline std::uint64_t count(const std::map<std::string, std::uint64_t>& counts, const std::string& name) {
    const auto it = counts.find(name);
    return it == counts.end() ? 0 : it->second;
}

template <class K, class V>
V valueOr0(const std::map<K, V>& m, const K& k) {
    const auto it = m.find(k);
    return it == m.end() ? V{} : it->second;
}

// Handles open on a key now, through libfido2 and through hidapi.
inline std::uint32_t openHandles(std::size_t index) {
    const sim::Counters& c = sim::counters(index);
    return valueOr0(c.openNow, sim::Opener::Fido) + valueOr0(c.openNow, sim::Opener::Hidapi);
}
inline std::uint64_t fidoOpens(std::size_t index) { return valueOr0(sim::counters(index).opens, sim::Opener::Fido); }
inline std::uint64_t hidapiOpens(std::size_t index) {
    return valueOr0(sim::counters(index).opens, sim::Opener::Hidapi);
}

class SimKeys : public ::testing::Test {
protected:
    // Plugs in these keys (JSON objects), replacing any earlier ones.
    static void plug(const std::vector<nlohmann::json>& keys) {
        sim::loadScenario(nlohmann::json{{"keys", keys}}.dump());
    }

    // The supported keys listed now; those left out are not looked at here.
    static std::vector<Fido::Device> listKeys() {
        std::vector<Fido::UnopenedKey> unopened;
        return FidoProvider::enumDevices(unopened);
    }

    // Every key of the scenario is closed again.
    static void expectAllClosed() {
        for (std::size_t i = 0; i < sim::keyCount(); ++i) EXPECT_EQ(openHandles(i), 0u) << "key " << i;
    }

    FidoProvider provider;
};

// One supported key, its PIN and a wrong one.
class OneSimKey : public SimKeys {
protected:
    const Fido::Device& only(const nlohmann::json& fields) {
        plug({key(fields)});
        devices = listKeys();
        EXPECT_EQ(devices.size(), 1u);
        return devices.at(0);
    }

    std::vector<Fido::Device> devices;
    const SecureString pin{"1234"};
    const SecureString wrongPin{"9999"};
};

}  // namespace fidotest
