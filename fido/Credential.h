#pragma once
// One discoverable credential read from a key.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "secret/SecureAllocator.h"

typedef struct fido_cred fido_cred_t;

namespace Fido {

class Device;

// A credential's largeBlobKey: 32 bytes that open its large blob, kept where
// they are wiped. Empty: the credential has none.
using LargeBlobKey = std::vector<unsigned char, SecureAllocator<unsigned char>>;

// What became of a deleted credential's large blob.
struct DeletionOutcome {
    enum class Blob {
        None,        // it had none (no largeBlobKey, the key keeps no large blobs, or no entry was its)
        Removed,     // its entry was removed from the key's array
        Stayed,      // it could not be removed; `failure` says why
        Unanswered,  // the removal got no answer: it may have been made; `failure` says what failed
    };
    Blob blob = Blob::None;
    std::string failure;
};

class Credential {
public:
    // Copies the credential ID, user ID, user name, display name and
    // credProtect level of a libfido2 credential entry; absent names become
    // empty strings, an absent user ID an empty byte string.
    Credential(const Device& device, const fido_cred_t* cred, std::string rpId, std::string rpName = {});
    Credential(const Device& device, std::vector<unsigned char> credentialId, std::string rpId, std::string userName,
               std::string displayName);

    // Deletes this credential from its key, then, with the same PIN and in
    // the same opening of the key, its large blob where the key keeps large
    // blobs and the credential has a largeBlobKey. A failure of the deletion
    // throws; a blob that could not be removed does not, the outcome says so.
    DeletionOutcome remove(std::string_view pin) const;

    // Replaces the user entity this credential carries on its key (credential
    // management's updateUserInformation, CTAP 2.1): the user ID kept, the
    // user name and display name these; an empty one is sent as absent, which
    // has the key remove it. Throws Fido::InvalidCommandException when the key
    // does not know the command libfido2 sends it under, and as throwError
    // does otherwise.
    void updateUser(std::string_view pin, const std::string& newUserName, const std::string& newDisplayName) const;

    // Not owned: the device list that holds the key outlives this credential.
    const Device* device;
    std::vector<unsigned char> credentialId;
    // The relying party's ID and name as the key listed them; the name is
    // empty when the key gave none.
    std::string rpId;
    std::string userName;
    std::string displayName;
    std::string rpName;
    std::vector<unsigned char> userId;
    // The credProtect level (1 to 3, FIDO_CRED_PROT_*) where the key gave one
    // and libfido2 passes it on.
    std::optional<int> credProtect;
    // Given by credential management for a credential made with the
    // largeBlobKey extension (libfido2's fido_cred_largeblob_key_ptr).
    LargeBlobKey largeBlobKey;
};

}  // namespace Fido
