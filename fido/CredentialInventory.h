#pragma once
// Everything a key's credential management gives of its discoverable
// credentials, read in one listing: how many it holds and has room for, the
// credentials, and the relying parties whose credentials could not be read.
#include <cstdint>
#include <optional>
#include <vector>

#include "fido/Credential.h"
#include "fido/UnreadableRelyingParty.h"

namespace Fido {

// The key's count of discoverable credentials (getCredsMetadata).
struct CredentialMetadata {
    std::uint64_t stored = 0;     // discoverable credentials the key holds
    std::uint64_t remaining = 0;  // how many more it says it has room for
};

struct CredentialInventory {
    // Read only when asked for; none otherwise.
    std::optional<CredentialMetadata> metadata;
    // Grouped by relying party, in the key's order.
    std::vector<Credential> credentials;
    // In the key's order of relying parties.
    std::vector<UnreadableRelyingParty> unreadable;
    // Read for one relying party by its full ID: whether the key holds a
    // relying party whose rpIDHash is that ID's SHA-256.
    bool relyingPartyFound = false;
};

}  // namespace Fido
