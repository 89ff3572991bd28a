#pragma once
// One discoverable credential read from a key.
#include <string>
#include <string_view>
#include <vector>

typedef struct fido_cred fido_cred_t;

namespace Fido {

class Device;

class Credential {
public:
    // Copies the credential ID, user name and display name of a libfido2
    // credential entry; absent names become empty strings.
    Credential(const Device& device, const fido_cred_t* cred, std::string rpId);
    Credential(const Device& device, std::vector<unsigned char> credentialId, std::string rpId, std::string userName,
               std::string displayName);

    // Deletes this credential from its key.
    void remove(std::string_view pin) const;

    // Not owned: the device list that holds the key outlives this credential.
    const Device* device;
    std::vector<unsigned char> credentialId;
    std::string rpId;
    std::string userName;
    std::string displayName;
};

}  // namespace Fido
