// Credential management's updateUserInformation (subcommand 0x07, CTAP 2.1):
// a credential's user entity replaced by the one the platform sends. Reached
// from Authenticator::credentialManagement once the token has signed it.
#include <algorithm>

#include "sim/Authenticator.h"
#include "sim/Cbor.h"

namespace sim {

namespace {
constexpr std::uint8_t kOk = 0x00;
constexpr std::uint8_t kInvalidParameter = 0x02;
constexpr std::uint8_t kCborUnexpectedType = 0x11;
constexpr std::uint8_t kMissingParameter = 0x14;
constexpr std::uint8_t kNoCredentials = 0x2E;
constexpr std::uint8_t kPinAuthInvalid = 0x33;

// A text field of the user entity: none when absent or empty, as CTAP 2.1
// has the key remove a field sent empty; false when it is not text.
bool textField(const cbor_item_t* user, const char* name, std::optional<std::string>& value) {
    const cbor_item_t* item = cbor::find(user, name);
    value.reset();
    if (item == nullptr) return true;
    const auto text = cbor::asText(item);
    if (!text) return false;
    if (!text->empty()) value = *text;
    return true;
}
}  // namespace

Bytes Authenticator::updateUserInformation(const cbor_item_t* subParams) {
    // credentialId (0x02) is a PublicKeyCredentialDescriptor, user (0x03) a
    // PublicKeyCredentialUserEntity.
    const cbor_item_t* descriptor = cbor::find(subParams, 0x02);
    const cbor_item_t* user = cbor::find(subParams, 0x03);
    if (descriptor == nullptr || user == nullptr) return Bytes{kMissingParameter};
    if (!cbor_isa_map(descriptor) || !cbor_isa_map(user)) return Bytes{kCborUnexpectedType};
    const auto id = cbor::asBytes(cbor::find(descriptor, "id"));
    if (!id) return Bytes{kMissingParameter};
    const auto userId = cbor::asBytes(cbor::find(user, "id"));
    if (!userId) return Bytes{kMissingParameter};
    std::optional<std::string> name;
    std::optional<std::string> displayName;
    if (!textField(user, "name", name) || !textField(user, "displayName", displayName))
        return Bytes{kCborUnexpectedType};

    const auto it =
        std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.credential.credentialId == *id; });
    if (it == held.end()) return Bytes{kNoCredentials};
    if (token->rpId && *token->rpId != it->credential.rpId) return Bytes{kPinAuthInvalid};
    // The user ID stays the credential's: one that differs is refused.
    if (*userId != it->credential.userId.value_or(Bytes{})) return Bytes{kInvalidParameter};
    if (const auto kept = config.faults.namesKeptTo) {
        for (std::optional<std::string>* field : {&name, &displayName}) {
            if (*field && (*field)->size() > *kept) (*field)->resize(*kept);
        }
    }
    if (config.faults.updateLosesCredential) {
        held.erase(it);
        return Bytes{kOk};
    }
    it->credential.userName = std::move(name);
    it->credential.displayName = std::move(displayName);
    return Bytes{kOk};
}

}  // namespace sim
