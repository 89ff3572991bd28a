#pragma once
// One discoverable credential read from a key.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct fido_cred fido_cred_t;

namespace Fido {

class Device;

class Credential {
public:
    // Copies the credential ID, user ID, user name, display name and
    // credProtect level of a libfido2 credential entry; absent names become
    // empty strings, an absent user ID an empty byte string.
    Credential(const Device& device, const fido_cred_t* cred, std::string rpId, std::string rpName = {});
    Credential(const Device& device, std::vector<unsigned char> credentialId, std::string rpId, std::string userName,
               std::string displayName);

    // Deletes this credential from its key.
    void remove(std::string_view pin) const;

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
};

}  // namespace Fido
