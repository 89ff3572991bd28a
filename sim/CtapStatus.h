#pragma once
// The CTAP2 status codes and token permissions the simulated key answers
// with, and the two shapes of its answers.
#include <cstdint>

#include "sim/Cbor.h"
#include "sim/Key.h"

namespace sim {

// CTAP2 status codes.
constexpr std::uint8_t kOk = 0x00;
constexpr std::uint8_t kInvalidCommand = 0x01;
constexpr std::uint8_t kInvalidParameter = 0x02;
constexpr std::uint8_t kInvalidLength = 0x03;
constexpr std::uint8_t kFpDatabaseFull = 0x17;
constexpr std::uint8_t kCborUnexpectedType = 0x11;
constexpr std::uint8_t kInvalidCbor = 0x12;
constexpr std::uint8_t kMissingParameter = 0x14;
constexpr std::uint8_t kOperationDenied = 0x27;
constexpr std::uint8_t kKeyStoreFull = 0x28;
constexpr std::uint8_t kInvalidOption = 0x2C;
constexpr std::uint8_t kNoCredentials = 0x2E;
constexpr std::uint8_t kUserActionTimeout = 0x2F;
constexpr std::uint8_t kNotAllowed = 0x30;
constexpr std::uint8_t kPinInvalid = 0x31;
constexpr std::uint8_t kPinBlocked = 0x32;
constexpr std::uint8_t kPinAuthInvalid = 0x33;
constexpr std::uint8_t kPinAuthBlocked = 0x34;
constexpr std::uint8_t kPinNotSet = 0x35;
constexpr std::uint8_t kPuatRequired = 0x36;
constexpr std::uint8_t kPinPolicyViolation = 0x37;
constexpr std::uint8_t kActionTimeout = 0x3A;
constexpr std::uint8_t kInvalidSubcommand = 0x3E;
constexpr std::uint8_t kUnauthorizedPermission = 0x40;

// pinUvAuthToken permissions.
constexpr std::uint64_t kPermMakeCredential = 0x01;
constexpr std::uint64_t kPermGetAssertion = 0x02;
constexpr std::uint64_t kPermCredentialManagement = 0x04;
constexpr std::uint64_t kPermBioEnrollment = 0x08;
constexpr std::uint64_t kPermAuthenticatorConfig = 0x20;

inline Bytes status(std::uint8_t code) { return Bytes{code}; }

inline Bytes ok(cbor::Item map) {
    Bytes out{kOk};
    const Bytes body = cbor::encode(map.get());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace sim
