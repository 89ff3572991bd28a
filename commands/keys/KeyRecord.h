#pragma once
// One line of `kelvoro-credman --list-keys`: what the listing tells about one
// key of the supported vendor, in the order the formats write the fields.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fido/KeySurvey.h"

struct KeyRecord {
    std::string node;
    std::uint16_t vendorId = 0;
    std::optional<std::uint16_t> productId;
    std::string product;
    std::optional<std::uint64_t> firmwareVersion;
    std::optional<std::uint64_t> serialNumber;
    std::string status;      // ok, pin-not-set, pin-blocked, not-supported, unknown-error
    std::string statusText;  // the dialogue's text for the status
    std::optional<std::int32_t> pinRetries;
    // What the key tells of its PIN and its room, where it tells it
    // (authenticatorGetInfo): the shortest PIN it takes, in code points,
    // whether it demands a new PIN before anything else, and the discoverable
    // credentials it has room for still.
    std::optional<std::uint64_t> minPinLength;
    std::optional<bool> pinChangeRequired;
    std::optional<std::uint64_t> remainingCredentials;
    // Its settings (authenticatorConfig): always-UV and enterprise
    // attestation, on or off where the key offers them, and whether it takes
    // configuration at all and a new minimum PIN length in it. None for a key
    // that was not read.
    std::optional<bool> alwaysUv;
    std::optional<bool> enterpriseAttestation;
    std::optional<bool> authnrCfg;
    std::optional<bool> setMinPinLength;
    // Its fingerprint sensor (getInfo's bioEnroll, or the preview's
    // userVerificationMgmtPreview): "none" without one, "enrolled" once it
    // holds a fingerprint, "not-enrolled" before. None for a key not read.
    std::optional<std::string> bioEnroll;
    // For a key that could not be opened or read: why, and what to do.
    std::optional<std::string> reason;
    std::optional<std::string> remedy;
};

// The record of a key that opened: node, name and the failure in the reason
// as raw text from the key and the system, escaped only when written.
KeyRecord keyRecord(const Fido::SurveyedKey& key);

// The record of a key that could not be opened, with the reason and the
// remedy of the dialogue's line on standard error, as raw text: the formats
// escape them as they write them.
KeyRecord keyRecord(const Fido::UnopenedKey& key);

// The stable word for a status ("ok", "pin-not-set", ...), "unknown-error" for
// a value outside the table.
std::string statusWord(std::int32_t status);

// Whether every key was read: no record carries a reason.
bool everyKeyRead(const std::vector<KeyRecord>& records);
