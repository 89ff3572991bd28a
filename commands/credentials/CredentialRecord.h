#pragma once
// What `kelvoro-credman --list-credentials` tells about one key: the raw
// facts, escaped only when a format writes them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CredentialRecord {
    std::string rpId;
    std::string rpName;
    std::string userId;  // bytes
    std::string userName;
    std::string displayName;
    std::string credentialId;  // bytes
    std::optional<int> credProtect;
    // The size of its large blob's contents, where it has one.
    std::optional<std::uint64_t> largeBlobBytes;
};

// A key's large-blob array, where the key keeps one.
struct LargeBlobArrayRecord {
    std::uint64_t bytes = 0;     // its size, checksum included
    std::uint64_t maxBytes = 0;  // maxSerializedLargeBlobArray; 0: not told
};

// A relying party whose credentials could not be read.
struct UnreadableRecord {
    std::string rpId;      // as the key returned it
    std::string rpIdHash;  // bytes, as the key returned them
    std::string reason;    // "shortened-id" or "no-credentials"
    std::string reasonText;
};

struct KeyCredentialsRecord {
    std::string node;
    std::optional<std::uint64_t> serialNumber;
    std::string product;
    // "ok" when listed; otherwise the key list's words ("pin-not-set",
    // "pin-blocked", "not-supported", "unknown-error") or the PIN's
    // ("wrong-pin", "auth-blocked", "no-pin"), with the dialogue's text.
    std::string status = "ok";
    std::string statusText = "Ok";
    // Why the key was not listed, beyond the status text; none when listed.
    std::optional<std::string> reason;
    std::optional<std::uint64_t> stored;     // discoverable credentials held
    std::optional<std::uint64_t> remaining;  // slots left
    std::vector<CredentialRecord> credentials;
    std::vector<UnreadableRecord> unreadable;
    std::optional<LargeBlobArrayRecord> largeBlobArray;  // none: the key keeps none, or it was not read
};
