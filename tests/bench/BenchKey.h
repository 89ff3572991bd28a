#pragma once
// The key the timed benchmarks list: 100 credentials in 25 relying parties
// (each holds 4, as they take turns), PIN 1234, whose key agreements and PIN
// tokens cost the given milliseconds of real and virtual time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace bench {

constexpr int kCredentials = 100;
constexpr int kRelyingParties = 25;

inline std::string costedKeyScenario(std::uint32_t tokenMs, std::uint32_t keyAgreementMs) {
    nlohmann::json credentials = nlohmann::json::array();
    for (int c = 0; c < kCredentials; ++c) {
        char id[17];
        std::snprintf(id, sizeof id, "0123456789AB%04X", static_cast<unsigned>(c));
        credentials.push_back({{"rpId", "rp" + std::to_string(c % kRelyingParties + 1) + ".example.com"},
                               {"userName", "user" + std::to_string(c + 1)},
                               {"displayName", "User " + std::to_string(c + 1)},
                               {"credentialId", id}});
    }
    nlohmann::json key = {{"product", "KelvoroMFA Key"}, {"serial", "000186A1"}, {"firmwareVersion", 7}};
    key["pin"] = "1234";
    key["credentials"] = std::move(credentials);
    key["costs"] = {{"pinTokenMs", tokenMs}, {"keyAgreementMs", keyAgreementMs}};
    return nlohmann::json{{"keys", {key}}}.dump();
}

}  // namespace bench
